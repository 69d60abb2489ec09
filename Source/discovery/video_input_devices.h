// The walk over the system's video input devices that listing and selection share.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <ocidl.h>

#include "com_holders.h"
#include "library_state.h"

// Creates the system device enumerator and the class enumerator of the video input category,
// logging the failure texts both callers use. False when either is not S_OK (the category
// answers S_FALSE when it has no device at all).
bool CreateVideoInputEnumerator(ComPtr<IEnumMoniker> &enumerator);

// Reads a device's "DevicePath" from its property bag into path, cut at 259 characters.
HRESULT ReadDevicePath(IPropertyBag *bag, wchar_t (&path)[kPathChars]);
