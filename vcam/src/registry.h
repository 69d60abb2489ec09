// The registry entries of the server and of the devices (HKCR of the process's own prefix).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vcam {

// HKCR\CLSID\{server}\InprocServer32 = this module's path, ThreadingModel Both.
HRESULT RegisterServer();
HRESULT UnregisterServer();

// One video input device instance, as the system device enumerator lists it.
struct DeviceKey {
    std::wstring keyName; // subkey of the category's Instance key
    std::wstring friendlyName;
    std::wstring devicePath;
    std::wstring token; // identifies the device of this process that the entry belongs to
};

bool WriteDeviceKey(const DeviceKey &key);
void DeleteDeviceKey(const std::wstring &keyName);
// Every device entry that a vcam wrote (ours, or left over by an earlier process).
std::vector<DeviceKey> ReadDeviceKeys();
void DeleteAllDeviceKeys();

// The value under which a device entry carries its token; the filter reads it from the
// moniker's property bag to learn its device.
extern const wchar_t kTokenValueName[];

} // namespace vcam
