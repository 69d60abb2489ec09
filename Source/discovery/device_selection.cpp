// EnumerateVideoDevices: finds the host's chosen camera again and keeps its moniker.
#include <windows.h>

#include <cstring>
#include <cwchar>

#include "debug_log.h"
#include "device_ids.h"
#include "discovery.h"
#include "guarded_call.h"
#include "video_input_devices.h"

namespace {

// The host's chosen camera: the supported camera whose listed path the host's text begins with
// (hosts pass the whole record field).
bool IsChosen(const VideoInputDevice &device, const char *hostPath)
{
    const DeviceIds ids = LogDeviceIds(device.path);
    char candidate[kPathChars];
    if (!ToMultibyte(candidate, sizeof(candidate), device.path))
        return false;
    const bool pathMatches = std::strncmp(hostPath, candidate, std::strlen(candidate)) == 0;
    return pathMatches && IsSupportedIds(ids.vendor, ids.product);
}

WalkEnd WalkToDevice(const char *devicePath, ComPtr<IMoniker> &moniker)
{
    moniker.Reset();
    return WalkVideoInputDevices(PathRead::Succeeded, [&](VideoInputDevice &device) {
        if (!IsChosen(device, devicePath))
            return WalkStep::Next;
        moniker = device.moniker;
        return WalkStep::Stop;
    });
}

// The walk's answer as EnumerateVideoDevices gives it.
int32_t WalkResult(WalkEnd end)
{
    return end == WalkEnd::Stopped ? 0 : end == WalkEnd::Unreadable ? -1 : -2;
}

int32_t SelectDevice(const char *devicePath)
{
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IMonRelease(&g_pSelectedMoniker);
    const WalkEnd end = WalkToDevice(devicePath, g_pSelectedMoniker);
    if (end == WalkEnd::NoEnumerator)
        return -2;
    DebugLog(1, L"At end g_imonikerIndx_vid=%d\n", g_imonikerIndx_vid);
    return WalkResult(end);
}

} // namespace

int32_t FindVideoDevice(const char *devicePath, ComPtr<IMoniker> &moniker)
{
    if (devicePath == nullptr)
        return -1;
    return CatchLogged(L"Exception EnumerateVideoDevices....\r\n", -1,
                       [&] { return WalkResult(WalkToDevice(devicePath, moniker)); });
}

int32_t EnumerateVideoDevices(const char *devicePath)
{
    if (devicePath == nullptr)
        return -1;
    return CatchLogged(L"Exception EnumerateVideoDevices....\r\n", -1,
                       [&] { return SelectDevice(devicePath); });
}
