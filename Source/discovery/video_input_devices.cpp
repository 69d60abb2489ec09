#include "video_input_devices.h"

#include <dshow.h>

#include <cstdlib>
#include <cstring>

#include "debug_log.h"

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
    if (hr != S_OK) {
        DebugLog(1, L"DeviceManager::DetectDevice -- false \n");
        enumerator.Reset();
        return false;
    }
    enumerator->Reset();
    return true;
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

DeviceIds LogDeviceIds(const wchar_t *path)
{
    DebugLog(1, L"Printing device path with InstanceID\r\n");
    DeviceIds ids;
    GetVidPidForDevicePath(path, ids.vendor, ids.product);
    DebugLog(1, L"Vid = %s,Pid = %s\r\n", ids.vendor, ids.product);
    return ids;
}

bool ToMultibyte(char *buffer, size_t size, const wchar_t *text)
{
    std::memset(buffer, 0, size);
    if (std::wcstombs(buffer, text, size - 1) != static_cast<size_t>(-1))
        return true;
    std::memset(buffer, 0, size);
    return false;
}
