#include "device_ids.h"

#include <cwchar>
#include <cwctype>

#include "debug_log.h"
#include "guarded_call.h"
#include "library_state.h"
#include "uvccam_ids.h"

namespace {

bool EqualsInCapitals(const wchar_t *id, const wchar_t *supported)
{
    wchar_t upper[kIdChars] = {};
    for (size_t i = 0; i + 1 < kIdChars && id[i] != L'\0'; ++i)
        upper[i] = static_cast<wchar_t>(std::towupper(id[i]));
    return std::wcscmp(upper, supported) == 0;
}

} // namespace

void CutIdAfter(const wchar_t *path, const wchar_t *marker, wchar_t *id)
{
    if (id == nullptr)
        return;
    id[0] = L'\0';
    const wchar_t *found = std::wcsstr(path, marker);
    if (found == nullptr)
        return;
    std::wcsncpy(id, found + std::wcslen(marker), kIdChars - 1);
    id[kIdChars - 1] = L'\0';
}

void GetVidPidForDevicePath(const wchar_t *path, wchar_t *vendorId, wchar_t *productId)
{
    CatchLogged(L"Exception GetVidPidForDevicePath...\r\n", 0, [&] {
        // Only the lower-case markers that device interface paths carry are recognised.
        CutIdAfter(path, L"vid_", vendorId);
        CutIdAfter(path, L"pid_", productId);
        return 0;
    });
}

bool IsSupportedIds(const wchar_t *vendorId, const wchar_t *productId)
{
    return EqualsInCapitals(vendorId, UVCCAM_VENDOR_ID_TEXT) &&
           EqualsInCapitals(productId, UVCCAM_PRODUCT_ID_TEXT);
}

DeviceIds LogDeviceIds(const wchar_t *path)
{
    DeviceIds ids;
    GetVidPidForDevicePath(path, ids.vendor, ids.product);
    DebugLog(1, L"Vid = %s,Pid = %s\r\n", ids.vendor, ids.product);
    return ids;
}

bool IsSupportedDevicePath(const wchar_t *path)
{
    if (path == nullptr)
        return false;
    // The walk's paths carry the markers in lower case, which the cut looks for; they come near
    // the start of a path, so a cut copy finds them.
    wchar_t lower[kPathChars] = {};
    for (size_t i = 0; i + 1 < kPathChars && path[i] != L'\0'; ++i)
        lower[i] = static_cast<wchar_t>(std::towlower(path[i]));
    DeviceIds ids;
    GetVidPidForDevicePath(lower, ids.vendor, ids.product);
    return IsSupportedIds(ids.vendor, ids.product);
}
