#include "video_input_devices.h"

#include <dshow.h>

#include <cstring>

#include "com_holders.h"
#include "debug_log.h"

namespace {

// False when either enumerator is not S_OK (the category answers S_FALSE and no enumerator when
// it has no device at all).
bool CreateVideoInputEnumerator(ComPtr<IEnumMoniker> &enumerator)
{
    ComPtr<ICreateDevEnum> devices;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&devices));
    if (hr != S_OK) {
        // The code shown is the last error, cleared first: the result itself is not logged.
        SetLastError(0);
        DebugLog(1, L"Cocreateinstance failed...%d\n", static_cast<int>(GetLastError()));
        return false;
    }
    hr = devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &enumerator, 0);
    if (hr != S_OK || !enumerator) {
        DebugLog(1, L"DeviceManager::DetectDevice -- false \n");
        enumerator.Reset();
        return false;
    }
    enumerator->Reset();
    return true;
}

bool PathWasRead(HRESULT hr, PathRead read)
{
    return read == PathRead::OkOnly ? hr == S_OK : SUCCEEDED(hr);
}

} // namespace

WalkEnd WalkVideoInputDevices(PathRead read, const std::function<WalkStep(VideoInputDevice &)> &visit)
{
    ComPtr<IEnumMoniker> monikers;
    if (!CreateVideoInputEnumerator(monikers))
        return WalkEnd::NoEnumerator;

    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag))) || !bag)
            return WalkEnd::Unreadable;
        VideoInputDevice device;
        if (!PathWasRead(ReadDevicePath(bag.Get(), device.path), read))
            continue;
        DebugLog(1, L"Printing device path with InstanceID\r\n");
        device.moniker = moniker.Get();
        device.bag = bag.Get();
        if (visit(device) == WalkStep::Stop)
            return WalkEnd::Stopped;
    }
    return WalkEnd::Walked;
}

HRESULT ReadDevicePath(IPropertyBag *bag, wchar_t (&path)[kPathChars])
{
    VariantHolder value;
    value->vt = VT_BSTR;
    HRESULT hr = bag->Read(L"DevicePath", value.Get(), nullptr);
    if (FAILED(hr))
        return hr;
    if (value->vt != VT_BSTR)
        return E_UNEXPECTED;
    CopyPath(path, value->bstrVal);
    return hr;
}

bool ToMultibyte(char *buffer, size_t size, const wchar_t *text)
{
    std::memset(buffer, 0, size);
    // The system's ANSI code page, with which hosts read the texts (the "A" functions, .NET's
    // CharSet.Ansi), whatever locale a host has set in the C runtime. A character the code page
    // lacks makes the text unconvertible instead of turning into a look-alike or '?'.
    const UINT codePage = GetACP();
    const bool utf8 = codePage == CP_UTF8; // reports a lost character only through its flag
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    size_t used = 0;
    for (const wchar_t *c = text; *c != L'\0';) {
        const int units = IS_HIGH_SURROGATE(c[0]) && IS_LOW_SURROGATE(c[1]) ? 2 : 1;
        char bytes[8];
        BOOL defaulted = FALSE;
        const int count = WideCharToMultiByte(codePage, flags, c, units, bytes, sizeof(bytes),
                                              nullptr, utf8 ? nullptr : &defaulted);
        if (count <= 0 || defaulted) {
            std::memset(buffer, 0, size);
            return false;
        }
        // A character that does not fit whole is left out with the rest: the terminator stays.
        if (used + static_cast<size_t>(count) > size - 1)
            break;
        std::memcpy(buffer + used, bytes, static_cast<size_t>(count));
        used += static_cast<size_t>(count);
        c += units;
    }
    return true;
}
