// COM helpers of the virtual camera's tests, beside the vcam's own (platform.h, media_types.h).
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <dshow.h>

#include <string>

#include "com_holders.h"
#include "media_types.h"
#include "platform.h"

// Takes over a reference that a call handed out (MinGW-w64's ComPtr::Attach adds one of its own).
template <typename T>
ComPtr<T> Adopt(T *reference)
{
    ComPtr<T> owned;
    *owned.GetAddressOf() = reference;
    return owned;
}

// A media type the filter handed out in task memory, read as the video format it carries.
class TaskMediaType : public vcam::TaskMediaTypePtr {
public:
    AM_MEDIA_TYPE *operator->() const { return Get(); }
    const VIDEOINFOHEADER &Info() const
    {
        return *reinterpret_cast<const VIDEOINFOHEADER *>(Get()->pbFormat);
    }
};

// The moniker of the video input device whose DevicePath is path, or null.
ComPtr<IMoniker> FindDeviceMoniker(const std::wstring &path);
// Binds the capture filter of that device as a host does; the binding's result goes to *result.
ComPtr<IBaseFilter> BindDevice(const std::wstring &path, HRESULT *result = nullptr);
// A property of the device's moniker, as a string ("FriendlyName", "DevicePath", "CLSID").
std::wstring ReadDeviceProperty(const std::wstring &path, const wchar_t *name);
// The filter's output pin of index (EnumPins order), or null.
ComPtr<IPin> PinOf(IBaseFilter *filter, int index);
int PinCount(IBaseFilter *filter);
