// The vendor and product ID texts a device path carries, and the supported camera's.
#pragma once

#include <cstddef>

constexpr size_t kIdChars = 5; // 4 hexadecimal digits and the terminator

// Copies the up to four characters that follow the first marker in path into id (kIdChars wide);
// id is empty when the path has no marker. Nothing when id is null. The marker is matched as
// written, so its letter case decides which paths carry it.
void CutIdAfter(const wchar_t *path, const wchar_t *marker, wchar_t *id);

// Cuts the IDs after the first "vid_" and "pid_" (lower case only) out of a path; either output
// may be null.
void GetVidPidForDevicePath(const wchar_t *path, wchar_t *vendorId, wchar_t *productId);

// True when both ID texts, in capitals, are the supported camera's.
bool IsSupportedIds(const wchar_t *vendorId, const wchar_t *productId);

// True when a device path names the supported camera, whatever the letter case of its markers
// (device-change events write them in capitals). Writes nothing to the debugger output.
bool IsSupportedDevicePath(const wchar_t *path);

// The IDs of a path read in a device walk, cut and logged as listing and selection log them.
struct DeviceIds {
    wchar_t vendor[kIdChars] = {};
    wchar_t product[kIdChars] = {};
};
DeviceIds LogDeviceIds(const wchar_t *path);
