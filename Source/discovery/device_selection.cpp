// EnumerateVideoDevices: finds the host's chosen camera again and keeps its moniker.
#include <windows.h>

#include <cstring>
#include <cwchar>

#include "debug_log.h"
#include "discovery.h"
#include "guarded_call.h"
#include "video_input_devices.h"

namespace {

enum class Match { Chosen, Other, Unreadable };

Match MatchDevice(IMoniker *moniker, const char *hostPath)
{
    ComPtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag))))
        return Match::Unreadable;
    wchar_t path[kPathChars] = {};
    if (FAILED(ReadDevicePath(bag.Get(), path)))
        return Match::Other;

    const DeviceIds ids = LogDeviceIds(path);
    char candidate[kPathChars];
    if (!ToMultibyte(candidate, sizeof(candidate), path))
        return Match::Other;
    // The host's text only has to begin with the listed path: hosts pass the whole record field.
    const bool pathMatches = std::strncmp(hostPath, candidate, std::strlen(candidate)) == 0;
    return pathMatches && IsSupportedIds(ids.vendor, ids.product) ? Match::Chosen : Match::Other;
}

int32_t SelectDevice(const char *devicePath)
{
    int32_t result = -2;
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IMonRelease(&g_pSelectedMoniker);

    ComPtr<IEnumMoniker> monikers;
    if (!CreateVideoInputEnumerator(monikers))
        return -2;

    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        const Match match = MatchDevice(moniker.Get(), devicePath);
        if (match == Match::Unreadable) {
            result = -1;
            break;
        }
        if (match == Match::Chosen) {
            g_pSelectedMoniker = std::move(moniker);
            result = 0;
            break;
        }
        moniker.Reset();
    }
    DebugLog(1, L"At end g_imonikerIndx_vid=%d\n", g_imonikerIndx_vid);
    return result;
}

} // namespace

int32_t EnumerateVideoDevices(const char *devicePath)
{
    if (devicePath == nullptr)
        return -1;
    return CatchLogged(L"Exception EnumerateVideoDevices....\r\n", -1,
                       [&] { return SelectDevice(devicePath); });
}
