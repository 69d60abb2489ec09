// The device the last selection kept, and the path read from a device's moniker.
#include <windows.h>

#include <cwchar>

#include "debug_log.h"
#include "discovery.h"
#include "guarded_call.h"
#include "video_input_devices.h"

// While a list is built this is also the index of the next free record, so it goes up only once a
// record is complete.
int32_t g_imonikerIndx_vid = 0;
ComPtr<IMoniker> g_pSelectedMoniker;

void GetDevicePathForMoniker(IMoniker *moniker, wchar_t *path)
{
    CatchLogged(L"Exception GetDevicePathForMoniker...\r\n", 0, [&] {
        // Stays the result for a null moniker, which then skips the read and ends in the failure
        // log below.
        HRESULT hr = E_POINTER;
        ComPtr<IPropertyBag> bag;
        if (moniker != nullptr)
            hr = moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag));
        if (SUCCEEDED(hr)) {
            wchar_t read[kPathChars] = {};
            hr = ReadDevicePath(bag.Get(), read);
            if (SUCCEEDED(hr)) {
                // Copies the whole array, not just the text, so the caller's buffer needs room for
                // kPathChars characters even when the path is short.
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
        // Tests the holder's address; an empty holder is fine, since Reset does nothing then.
        if (moniker != nullptr)
            moniker->Reset();
        return 0;
    });
}
