// The one walk over the system's video input devices: listing, selection and the extension-unit
// channel's open all find their camera with it.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <ocidl.h>

#include <functional>

#include "library_state.h"

// Which answers of a device's DevicePath read give it a path.
enum class PathRead {
    Succeeded, // any success
    OkOnly,    // S_OK only
};

// A device of the walk: its moniker, its property bag and its DevicePath cut at 259 characters.
// The visit may change the path; the walk's references end with the visit.
struct VideoInputDevice {
    IMoniker *moniker = nullptr;
    IPropertyBag *bag = nullptr;
    wchar_t path[kPathChars] = {};
};

enum class WalkStep { Next, Stop };

enum class WalkEnd {
    NoEnumerator, // the system device enumerator or the category's enumerator is not there
    Walked,       // every device was seen
    Stopped,      // the visit stopped the walk
    Unreadable,   // a device's property bag could not be bound: the walk ends there, also after
                  // the device a caller wanted was seen
};

// Walks the video input devices in the system device enumerator's order. A device whose DevicePath
// reads as read asks is logged ("Printing device path with InstanceID") and handed to visit; one
// without a path is passed over. The enumerators' failures are logged here.
WalkEnd WalkVideoInputDevices(PathRead read, const std::function<WalkStep(VideoInputDevice &)> &visit);

// Reads a device's "DevicePath" from its property bag into path, cut at 259 characters: the
// read's result, E_UNEXPECTED for a value that is no string (path unchanged then).
HRESULT ReadDevicePath(IPropertyBag *bag, wchar_t (&path)[kPathChars]);

// Wide text to multibyte text of the system's ANSI code page in a zeroed buffer, at most size - 1
// bytes, so it stays terminated; false (and the buffer empty) when the text cannot be converted.
bool ToMultibyte(char *buffer, size_t size, const wchar_t *text);
