// Finding the supported cameras among the system's video input devices.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "com_holders.h"
#include "library_state.h"

// The count of the last device list, and the device the last selection kept.
extern int32_t g_imonikerIndx_vid;
extern ComPtr<IMoniker> g_pSelectedMoniker;

// Finds the device again by the path the host chose (the host's text may go on after it):
// 0 found and kept in g_pSelectedMoniker; -1 null path, a property bag that cannot be bound, or
// an exception; -2 not found, or the system's enumerators could not be created.
int32_t EnumerateVideoDevices(const char *devicePath);

// The same walk for a camera handle's open: the device's moniker into moniker, nothing kept and
// nothing logged beyond the walk's own lines. The same answers.
int32_t FindVideoDevice(const char *devicePath, ComPtr<IMoniker> &moniker);

// Reads the DevicePath of a device's moniker into path (260 characters); unchanged on failure.
void GetDevicePathForMoniker(IMoniker *moniker, wchar_t *path);

// Releases the moniker if it is set, and leaves it null.
void IMonRelease(ComPtr<IMoniker> *moniker);
