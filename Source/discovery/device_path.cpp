#include <windows.h>

#include <cwchar>
#include <cwctype>

#include "debug_log.h"
#include "discovery.h"
#include "guarded_call.h"
#include "uvccam_ids.h"
#include "video_input_devices.h"

int32_t g_imonikerIndx_vid = 0;
ComPtr<IMoniker> g_pSelectedMoniker;

namespace {

void CopyIdAfter(const wchar_t *path, const wchar_t *marker, wchar_t *out)
{
    if (out == nullptr)
        return;
    out[0] = L'\0';
    const wchar_t *found = std::wcsstr(path, marker);
    if (found == nullptr)
        return;
    std::wcsncpy(out, found + std::wcslen(marker), kIdChars - 1);
    out[kIdChars - 1] = L'\0';
}

bool EqualsInCapitals(const wchar_t *id, const wchar_t *supported)
{
    wchar_t upper[kIdChars] = {};
    for (size_t i = 0; i + 1 < kIdChars && id[i] != L'\0'; ++i)
        upper[i] = static_cast<wchar_t>(std::towupper(id[i]));
    return std::wcscmp(upper, supported) == 0;
}

} // namespace

void GetVidPidForDevicePath(const wchar_t *path, wchar_t *vendorId, wchar_t *productId)
{
    CatchLogged(L"Exception GetVidPidForDevicePath...\r\n", 0, [&] {
        // Only the lower-case markers that device interface paths carry are recognised.
        CopyIdAfter(path, L"vid_", vendorId);
        CopyIdAfter(path, L"pid_", productId);
        return 0;
    });
}

bool IsSupportedIds(const wchar_t *vendorId, const wchar_t *productId)
{
    return EqualsInCapitals(vendorId, UVCCAM_VENDOR_ID_TEXT) &&
           EqualsInCapitals(productId, UVCCAM_PRODUCT_ID_TEXT);
}

void GetDevicePathForMoniker(wchar_t *path)
{
    CatchLogged(L"Exception GetDevicePathForMoniker...\r\n", 0, [&] {
        HRESULT hr = E_POINTER;
        ComPtr<IPropertyBag> bag;
        if (g_pSelectedMoniker)
            hr = g_pSelectedMoniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag));
        if (SUCCEEDED(hr)) {
            wchar_t read[kPathChars] = {};
            hr = ReadDevicePath(bag.Get(), read);
            if (SUCCEEDED(hr)) {
                std::wmemcpy(path, read, kPathChars);
                DebugLog(1, L"GetDevicePathForMoniker : devicepath = %s \r\n", path);
            }
        }
        if (FAILED(hr))
            DebugLog(1, L"Exception caught in hr:%x \r\n", static_cast<unsigned>(hr));
        return 0;
    });
}

void IMonRelease(ComPtr<IMoniker> *moniker)
{
    CatchLogged(L"Exception IMonRelease....\r\n", 0, [&] {
        if (moniker != nullptr)
            moniker->Reset();
        return 0;
    });
}
