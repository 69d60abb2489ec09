#include "video_input_devices.h"

#include <dshow.h>

#include <cstdlib>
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
    if (std::wcstombs(buffer, text, size - 1) != static_cast<size_t>(-1))
        return true;
    std::memset(buffer, 0, size);
    return false;
}
