// The registry entries of the server and of the devices (HKCR of the process's own prefix).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vcam {

// HKCR\CLSID\{server}\InprocServer32 = this module's path, ThreadingModel Both.
HRESULT RegisterServer();
HRESULT UnregisterServer();

// What a camera is set up to do beside its model, kept in its entry so that every process that
// serves it does the same.
struct DeviceOptions {
    DWORD startupDelayMs = 150; // from the start of streaming to the first frame, as a sensor takes
    bool huffmanTables = true;  // MJPG frames and stills carry their Huffman tables
    bool videoInfo2 = false;    // each format also as a FORMAT_VideoInfo2 type, after its VideoInfo one
};

// Faults a standing camera shows in every process that serves it (vcamctl faults). generation
// changes with every setting, so that a process applies a count of failures once per setting.
struct DeviceFaults {
    DWORD generation = 0;
    DWORD failPropertyCalls = 0;
    HRESULT failPropertyResult = E_FAIL;
    int replyStatus = -1;      // -1: normal replies
    DWORD refuseSetFormat = 0; // bit 0 the capture pin, bit 1 the still pin
    bool refuseTrigger = false;
    bool failFrameRateList = false;
};

// One video input device instance, as the system device enumerator lists it.
struct DeviceKey {
    std::wstring keyName; // subkey of the category's Instance key
    std::wstring friendlyName;
    std::wstring devicePath;
    std::wstring token; // identifies the device of this process that the entry belongs to
    int model = 0;
    std::wstring serial;
    DeviceOptions options;
    DeviceFaults faults;
};

// Where an entry lives: the category's Instance key (plugged in), or the vcam's own key of
// unplugged standing cameras (HKCU\Software\uvccam\vcam\Unplugged), which VcamPlugStanding puts
// back.
enum class KeyPlace { Plugged, Unplugged };

bool WriteDeviceKey(const DeviceKey &key, KeyPlace place = KeyPlace::Plugged);
void DeleteDeviceKey(const std::wstring &keyName, KeyPlace place = KeyPlace::Plugged);
// Every device entry that a vcam wrote (ours, or left over by an earlier process).
std::vector<DeviceKey> ReadDeviceKeys(KeyPlace place = KeyPlace::Plugged);
void DeleteAllDeviceKeys();
// Writes the faults of a plugged entry; false when it has no entry.
bool WriteDeviceFaults(const std::wstring &keyName, const DeviceFaults &faults);
// The key the registry watch of standing cameras waits on: the category's Instance key.
HKEY OpenInstanceKeyForNotify();

// The value under which a device entry carries its token; the filter reads it from the
// moniker's property bag to learn its device.
extern const wchar_t kTokenValueName[];

} // namespace vcam
