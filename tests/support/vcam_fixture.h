// The virtual camera as tests use it (link vcam_test_support).
//
//   VcamDevices devices;                      // no vcam device in the prefix now, nor after
//   VcamDevice camera = devices.Add();        // the supported camera: camera.id, camera.path
//   devices.Unplug(camera);                   // stops it, unregisters it, sends WM_DEVICECHANGE
//   camera.FramesDelivered(VCAM_PIN_CAPTURE); // samples sent downstream so far
//   EXPECT_TRUE(VcamLibrary::Instance().WaitForNoLiveObjects());
//
// The control API of vcam_control.h is also callable as plain functions (VcamLiveObjects(), ...).
// Register every test program that adds devices with uvccam_test(... DEVICES): the devices live
// in the prefix's registry, which all test programs share.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <objidl.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vcam_control.h"

// Every export of vcam_control.h, by its name without the prefix "Vcam".
#define VCAM_CONTROL_EXPORTS(X)                                                                    \
    X(RegisterServer)                                                                              \
    X(AddDevice)                                                                                   \
    X(RemoveDevice)                                                                                \
    X(RemoveAllDevices)                                                                            \
    X(Unplug)                                                                                      \
    X(PlugIn)                                                                                      \
    X(FailPropertyCalls)                                                                           \
    X(SetReplyStatus)                                                                              \
    X(RefuseSetFormat)                                                                             \
    X(RefuseTrigger)                                                                               \
    X(FailFrameRateList)                                                                           \
    X(FailInterface)                                                                               \
    X(SetFirmwareVersionBytes)                                                                     \
    X(SetUniqueIdBytes)                                                                            \
    X(WireLogCount)                                                                                \
    X(WireLogGet)                                                                                  \
    X(WireLogClear)                                                                                \
    X(LiveObjects)                                                                                 \
    X(FramesDelivered)

// COM (single-threaded apartment) on this thread while it lives, as a host initialises it; nothing
// when the thread has COM already.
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

// Walks the video input devices in the system device enumerator's order, handing each moniker and
// its DevicePath to visit until visit answers false. A device whose property bag or path cannot
// be read is passed over. Needs COM on the calling thread.
void ForEachVideoInputDevice(const std::function<bool(IMoniker *, const std::wstring &)> &visit);

// vcam.dll, loaded from the folder of the test program (build/bin) and registered there as the
// COM server, so that the module a test controls is the one the device enumerator binds. One per
// process, never unloaded (COM may still hold its objects).
class VcamLibrary {
public:
    // Loads and registers on first use; throws std::runtime_error when vcam.dll, one of its
    // exports or the registration is missing.
    static VcamLibrary &Instance();

    HMODULE Module() const { return module_; }

    // The exports: VcamLibrary::Instance().Unplug(id) calls VcamUnplug(id).
#define VCAM_FIXTURE_MEMBER(name) decltype(&::Vcam##name) name = nullptr;
    VCAM_CONTROL_EXPORTS(VCAM_FIXTURE_MEMBER)
#undef VCAM_FIXTURE_MEMBER

    // Pumps this thread's messages until no vcam COM object is alive (graph objects may let go
    // of ours a little after the test's last Release); false after timeoutMs.
    bool WaitForNoLiveObjects(DWORD timeoutMs = 5000) const;

private:
    VcamLibrary();
    HMODULE module_ = nullptr;
};

struct VcamDevice {
    int id = -1;
    std::wstring path; // the DevicePath as registered

    // Samples the pin (VCAM_PIN_CAPTURE, VCAM_PIN_STILL) has sent downstream since the device
    // was added; -1 for an unknown device.
    LONG FramesDelivered(int pin) const;
};

// A text argument that may be left out: nullptr, a C string or a std::wstring.
class VcamText {
public:
    VcamText(std::nullptr_t) {}
    VcamText(const wchar_t *text)
    {
        if (text != nullptr)
            text_ = text;
    }
    VcamText(const std::wstring &text) : text_(text) {}
    const wchar_t *Get() const { return text_ ? text_->c_str() : nullptr; }

private:
    std::optional<std::wstring> text_;
};

// The devices of a test: removes every vcam device of the prefix when constructed and again when
// destroyed.
class VcamDevices {
public:
    VcamDevices();
    ~VcamDevices();
    VcamDevices(const VcamDevices &) = delete;
    VcamDevices &operator=(const VcamDevices &) = delete;

    VcamLibrary &Vcam() const { return vcam_; }

    // Adds a device (VcamAddDevice): a null path or name gives the model's generated path or
    // default name. Throws std::runtime_error when the device cannot be added.
    VcamDevice Add(int model = VCAM_MODEL_SUPPORTED, VcamText path = nullptr,
                   VcamText name = nullptr);
    // Adds a device and announces its arrival (VcamPlugIn).
    VcamDevice PlugIn(int model = VCAM_MODEL_SUPPORTED, VcamText path = nullptr,
                      VcamText name = nullptr);
    // Unplugs the device (VcamUnplug); throws std::runtime_error for an unknown device.
    void Unplug(const VcamDevice &device);

    // The DevicePath of every video input device, in the system device enumerator's order.
    static std::vector<std::wstring> EnumerationOrder();

private:
    VcamDevice Register(bool announce, int model, const VcamText &path, const VcamText &name);
    VcamLibrary &vcam_;
};
