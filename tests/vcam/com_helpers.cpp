/*
 * Looks up a video input device by its exact path, binds its filter or reads a property, and walks
 * a filter's pins by index. Each lookup enumerates afresh, so nothing is cached between calls.
 */
#include "com_helpers.h"

#include "vcam_fixture.h"

ComPtr<IMoniker> FindDeviceMoniker(const std::wstring &path)
{
    ComPtr<IMoniker> found;
    ForEachVideoInputDevice([&](IMoniker *moniker, const std::wstring &devicePath) {
        if (devicePath != path)
            return true;
        // Returning false ends the enumeration at the first match.
        found = moniker;
        return false;
    });
    return found;
}

ComPtr<IBaseFilter> BindDevice(const std::wstring &path, HRESULT *result)
{
    ComPtr<IBaseFilter> filter;
    // Stays the result when no device has this path.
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
    vcam::Variant value;
    // The preset type asks the property bag for a string.
    V_VT(value.Get()) = VT_BSTR;
    if (FAILED(bag->Read(name, value.Get(), nullptr)))
        return L"";
    return V_BSTR(value.Get());
}

// Counts from 0 in enumeration order, inputs and outputs together.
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
    // With two pins, indexes 0 and 1 succeed and 2 gives null, so the count is 2.
    while (PinOf(filter, count) != nullptr)
        ++count;
    return count;
}
