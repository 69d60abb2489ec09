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

int32_t SelectDevice(const char *devicePath)
{
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IMonRelease(&g_pSelectedMoniker);

    const WalkEnd end = WalkVideoInputDevices(PathRead::Succeeded, [&](VideoInputDevice &device) {
        if (!IsChosen(device, devicePath))
            return WalkStep::Next;
        g_pSelectedMoniker = device.moniker;
        return WalkStep::Stop;
    });
    if (end == WalkEnd::NoEnumerator)
        return -2;
    DebugLog(1, L"At end g_imonikerIndx_vid=%d\n", g_imonikerIndx_vid);
    return end == WalkEnd::Stopped ? 0 : end == WalkEnd::Unreadable ? -1 : -2;
}

} // namespace

int32_t EnumerateVideoDevices(const char *devicePath)
{
    if (devicePath == nullptr)
        return -1;
    return CatchLogged(L"Exception EnumerateVideoDevices....\r\n", -1,
                       [&] { return SelectDevice(devicePath); });
}
