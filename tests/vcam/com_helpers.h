// COM helpers of the virtual camera's tests.
#pragma once

#include <windows.h>
#include <oleauto.h>
// strmif.h brings ddraw.h, which must come before ksmedia.h.
#include <dshow.h>
#include <ks.h>
#include <ksmedia.h>
#include <ksproxy.h>
#include <wrl/client.h>

#include <string>

using Microsoft::WRL::ComPtr;

// ksproxy.h declares IKsControl without an identifier for __uuidof.
__CRT_UUID_DECL(IKsControl, 0x28F54685, 0x06FD, 0x11D2, 0xB2, 0x7A, 0x00, 0xA0, 0xC9, 0x22, 0x31,
                0x96)

// Takes over a reference that a call handed out (MinGW-w64's ComPtr::Attach adds one of its own).
template <typename T>
ComPtr<T> Adopt(T *reference)
{
    ComPtr<T> owned;
    *owned.GetAddressOf() = reference;
    return owned;
}

// COM (single-threaded apartment) on the test's thread, as a host initialises it.
class ComApartment {
public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;
    ~ComApartment()
    {
        if (SUCCEEDED(result_))
            CoUninitialize();
    }

private:
    HRESULT result_;
};

// Owns a media type handed out in task memory (GetFormat, GetStreamCaps, enumerators).
class TaskMediaType {
public:
    TaskMediaType() = default;
    TaskMediaType(const TaskMediaType &) = delete;
    TaskMediaType &operator=(const TaskMediaType &) = delete;
    ~TaskMediaType() { Reset(); }
    AM_MEDIA_TYPE **Put()
    {
        Reset();
        return &type_;
    }
    AM_MEDIA_TYPE *Get() const { return type_; }
    AM_MEDIA_TYPE *operator->() const { return type_; }
    const VIDEOINFOHEADER &Info() const
    {
        return *reinterpret_cast<const VIDEOINFOHEADER *>(type_->pbFormat);
    }
    void Reset();

private:
    AM_MEDIA_TYPE *type_ = nullptr;
};

// Owns task memory of any other kind (frame-rate lists, pin ids).
template <typename T>
class TaskMemory {
public:
    TaskMemory() = default;
    TaskMemory(const TaskMemory &) = delete;
    TaskMemory &operator=(const TaskMemory &) = delete;
    ~TaskMemory() { CoTaskMemFree(memory_); }
    T **Put()
    {
        CoTaskMemFree(memory_);
        memory_ = nullptr;
        return &memory_;
    }
    T *Get() const { return memory_; }
    T &operator[](std::size_t i) const { return memory_[i]; }

private:
    T *memory_ = nullptr;
};

// Owns a VARIANT.
class VariantValue {
public:
    VariantValue() { VariantInit(&value_); }
    VariantValue(const VariantValue &) = delete;
    VariantValue &operator=(const VariantValue &) = delete;
    ~VariantValue() { VariantClear(&value_); }
    VARIANT *Get() { return &value_; }

private:
    VARIANT value_;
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

// {A8E5782B-36E6-4FA1-87F8-83E32B323124}: the extension unit's property set.
extern const GUID kXuSet;
extern const GUID kNodeDevSpecific;

// Filters of qedit.dll and evr.dll, which MinGW-w64's headers do not name.
extern const CLSID kClsidSampleGrabber;
extern const CLSID kClsidNullRenderer;
extern const CLSID kClsidEnhancedVideoRenderer;
// MR_VIDEO_RENDER_SERVICE
extern const GUID kVideoRenderService;

// The output directory of the tests' files (decoded by a later CTest entry), as a Windows path.
std::wstring TestOutputPath(const std::wstring &file);
bool WriteFileBytes(const std::wstring &path, const void *data, std::size_t size);
