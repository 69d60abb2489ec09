// One virtual device: what the camera and its driver hold while it is attached. Filter
// instances bound from its moniker share it, so control and firmware state outlive each of them.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device_identity.h"
#include "device_model.h"
#include "firmware.h"
#include "registry.h"
#include "vcam_control.h"

namespace vcam {

class CaptureFilter;

// What every call of a removed device's objects answers.
constexpr HRESULT kDeviceRemoved = VCAM_E_DEVICE_REMOVED;
static_assert(kDeviceRemoved == HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED));

struct StandardControlValue {
    long value;
    long flags;
};

class Device {
public:
    // model: the model as listed; the device offers it with its options applied.
    Device(int id, const DeviceModel &model, DeviceIdentity identity, std::wstring path,
           std::wstring name, std::wstring token, const DeviceOptions &options);

    int Id() const { return id_; }
    const DeviceModel &Model() const { return model_; }
    const std::wstring &Path() const { return path_; }
    const std::wstring &Name() const { return name_; }
    const std::wstring &KeyName() const { return identity_.keyName; }
    const std::wstring &Serial() const { return identity_.serial; }
    const std::wstring &Token() const { return token_; }
    const DeviceOptions &Options() const { return options_; }
    std::uint16_t Mark() const { return identity_.mark; }
    void SetStartupDelay(DWORD ms) { startupDelayMs_ = ms; }
    DWORD StartupDelayMs() const { return startupDelayMs_.load(); }

    bool Removed() const { return removed_.load(); }
    // Marks the device gone, stops every filter's streaming and tells each filter's graph
    // (EC_DEVICE_LOST 0). Idempotent.
    void Remove();
    // The camera of a removed device is plugged in again: each filter still in a graph tells it
    // (EC_DEVICE_LOST 1). The device itself stays removed: the graph makes a new filter.
    void PluggedInAgain();

    // Faults set for a standing camera (vcamctl faults): applied once per generation.
    void ApplyFaults(const DeviceFaults &faults);

    // Filter instances register so that a removal can stop their streaming.
    void Attach(CaptureFilter *filter);
    void Detach(CaptureFilter *filter);

    // ---- firmware (the extension unit) ----
    // Runs f(Firmware &) under the firmware's lock.
    template <typename F>
    auto WithFirmware(F &&f)
    {
        std::lock_guard<std::mutex> lock(firmwareMutex_);
        return f(firmware_);
    }

    // ---- standard controls (IAMCameraControl, IAMVideoProcAmp) ----
    enum class ControlSet { ProcAmp, Camera };
    const StandardControlDef *FindControl(ControlSet set, long property) const;
    StandardControlValue GetControl(ControlSet set, long property);
    void SetControl(ControlSet set, long property, StandardControlValue value);

    // ---- faults ----
    void FailPropertyCalls(int count, HRESULT hr);
    // True (and hr set) when this property call is one of those to fail.
    bool TakePropertyFailure(HRESULT *hr);
    void SetRefuseSetFormat(int pin, bool refuse) { refuseSetFormat_[pin & 1] = refuse; }
    bool RefuseSetFormat(int pin) const { return refuseSetFormat_[pin & 1].load(); }
    void SetRefuseTrigger(bool refuse) { refuseTrigger_ = refuse; }
    bool RefuseTrigger() const { return refuseTrigger_.load(); }
    void SetFailFrameRateList(bool fail) { failFrameRateList_ = fail; }
    bool FailFrameRateList() const { return failFrameRateList_.load(); }
    void SetHoldNextStop(DWORD ms) { holdNextStopMs_ = ms; }
    // The hold of the next stop, once: 0 when none was asked for.
    DWORD TakeStopHold() { return holdNextStopMs_.exchange(0); }
    void SetInterfaceRefused(REFIID iid, bool refuse);
    bool InterfaceRefused(REFIID iid);

    // ---- observation ----
    void LogWire(const VcamWireRecord &record);
    int WireLogCount();
    bool WireLogGet(int index, VcamWireRecord *record);
    void WireLogClear();
    void CountFilterRelease(DWORD thread);
    LONG FilterReleasesOn(DWORD thread);
    void CountDelivered(int pin) { ++delivered_[pin & 1]; }
    LONG Delivered(int pin) const { return delivered_[pin & 1].load(); }

private:
    const int id_;
    const DeviceModel model_;
    const DeviceIdentity identity_;
    const std::wstring path_, name_, token_;
    const DeviceOptions options_;
    std::atomic<DWORD> startupDelayMs_;
    std::atomic<bool> removed_{false};
    DWORD faultGeneration_ = 0;

    std::mutex filtersMutex_;
    std::vector<CaptureFilter *> filters_;

    std::mutex firmwareMutex_;
    Firmware firmware_;

    std::mutex controlsMutex_;
    std::map<std::pair<int, long>, StandardControlValue> controls_;

    std::mutex faultsMutex_;
    int failCount_ = 0;
    HRESULT failResult_ = E_FAIL;
    std::vector<GUID> refusedInterfaces_;
    std::atomic<bool> refuseSetFormat_[2] = {false, false};
    std::atomic<bool> refuseTrigger_{false};
    std::atomic<bool> failFrameRateList_{false};
    std::atomic<DWORD> holdNextStopMs_{0};

    std::mutex releasesMutex_;
    std::map<DWORD, LONG> releasesByThread_;

    std::mutex wireMutex_;
    std::vector<VcamWireRecord> wireLog_;

    std::atomic<LONG> delivered_[2] = {0, 0};
};

} // namespace vcam
