// The extension-unit channel: the one IKsControl on the open camera's extension-unit node, the
// property request and the 32-byte command buffer that every vendor control shares.
#pragma once

#include <windows.h>
#include <objidl.h>

#include "com_holders.h"
#include "xu_protocol.h"

struct Camera;

// The last error a caught exception in the channel's routines leaves on the thread.
constexpr DWORD kExceptionLastError = 0x20000011;

// Opens the channel on the video input device whose DevicePath equals devicePath without regard
// to case (both cut at 259 characters). devicePath is upper-cased in place. True when the device
// was found, is the supported camera and its topology walk succeeded; the channel may still be
// closed then (no node instance, or no IKsControl on it). Called by the device-open sequence.
bool InitExtensionUnit(Camera &camera, wchar_t *devicePath);

// Closes the channel: 1, or 0 after a caught exception. Called by the device-close sequence.
int DeinitExtUnit(Camera &camera);

// Binds a filter instance of the channel's own from the moniker, finds the extension-unit node
// and creates its instance into camera.pUnkOuter. 1, or 0 when no filter or topology was obtained.
int KSTopologyInitialize(Camera &camera, IMoniker *moniker);

// Obtains camera.pKsControl from camera.pUnkOuter: 1 (also without a node instance), or 0.
int IksControlInitialize(Camera &camera);

// 1 when the path (upper-cased in place) carries the supported camera's vendor and product IDs.
int IsTRVDevice(wchar_t *devicePath);
