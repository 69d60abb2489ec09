#include "video_input_devices.h"

#include <dshow.h>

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
