// The walk over the system's video input devices that listing and selection share.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <ocidl.h>

#include "com_holders.h"
#include "discovery.h"
#include "library_state.h"

// Creates the system device enumerator and the class enumerator of the video input category,
// logging the failure texts both callers use. False when either is not S_OK (the category
// answers S_FALSE when it has no device at all).
bool CreateVideoInputEnumerator(ComPtr<IEnumMoniker> &enumerator);

// Reads a device's "DevicePath" from its property bag into path, cut at 259 characters.
HRESULT ReadDevicePath(IPropertyBag *bag, wchar_t (&path)[kPathChars]);

// The vendor and product ID texts a device path carries.
struct DeviceIds {
    wchar_t vendor[kIdChars] = {};
    wchar_t product[kIdChars] = {};
};
// Cuts the IDs out of a path read in a walk, with the two lines both walks log.
DeviceIds LogDeviceIds(const wchar_t *path);

// Wide text to multibyte text of the system's ANSI code page in a zeroed buffer, at most size - 1
// bytes, so it stays terminated; false (and the buffer empty) when the text cannot be converted.
bool ToMultibyte(char *buffer, size_t size, const wchar_t *text);
