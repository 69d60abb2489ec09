#include "com_helpers.h"

const GUID kXuSet = {0xA8E5782B, 0x36E6, 0x4FA1, {0x87, 0xF8, 0x83, 0xE3, 0x2B, 0x32, 0x31, 0x24}};
const GUID kNodeDevSpecific = {0x941C7AC0, 0xC559, 0x11D0,
                               {0x8A, 0x2B, 0x00, 0xA0, 0xC9, 0x25, 0x5A, 0xC1}};

void TaskMediaType::Reset()
{
    if (type_ == nullptr)
        return;
    CoTaskMemFree(type_->pbFormat);
    if (type_->pUnk != nullptr)
        type_->pUnk->Release();
    CoTaskMemFree(type_);
    type_ = nullptr;
}

ComPtr<IMoniker> FindDeviceMoniker(const std::wstring &path)
{
    ComPtr<ICreateDevEnum> devices;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&devices))))
        return nullptr;
    ComPtr<IEnumMoniker> monikers;
    if (devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) != S_OK)
        return nullptr;
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        ComPtr<IPropertyBag> bag;
        if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag)))) {
            VariantValue value;
            V_VT(value.Get()) = VT_BSTR;
            if (SUCCEEDED(bag->Read(L"DevicePath", value.Get(), nullptr)) &&
                path == V_BSTR(value.Get()))
                return moniker;
        }
        moniker.Reset();
    }
    return nullptr;
}

ComPtr<IBaseFilter> BindDevice(const std::wstring &path, HRESULT *result)
{
    ComPtr<IBaseFilter> filter;
    HRESULT hr = E_FAIL;
    if (ComPtr<IMoniker> moniker = FindDeviceMoniker(path))
        hr = moniker->BindToObject(nullptr, nullptr, IID_PPV_ARGS(&filter));
    if (result != nullptr)
        *result = hr;
    return filter;
}

std::wstring ReadDeviceProperty(const std::wstring &path, const wchar_t *name)
{
    ComPtr<IMoniker> moniker = FindDeviceMoniker(path);
    if (moniker == nullptr)
        return L"";
    ComPtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag))))
        return L"";
    VariantValue value;
    V_VT(value.Get()) = VT_BSTR;
    if (FAILED(bag->Read(name, value.Get(), nullptr)))
        return L"";
    return V_BSTR(value.Get());
}

ComPtr<IPin> PinOf(IBaseFilter *filter, int index)
{
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins)))
        return nullptr;
    ComPtr<IPin> pin;
    for (int i = 0; pins->Next(1, &pin, nullptr) == S_OK; ++i) {
        if (i == index)
            return pin;
        pin.Reset();
    }
    return nullptr;
}

int PinCount(IBaseFilter *filter)
{
    int count = 0;
    while (PinOf(filter, count) != nullptr)
        ++count;
    return count;
}
