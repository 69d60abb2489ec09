/*
 * Keeps the state that all filters of one virtual device share: control values, faults to play,
 * the request log and the list of the filters themselves. Each group has its own mutex or is
 * atomic, so calls from different threads don't wait for unrelated work. Filters enter and leave
 * the list through Attach and Detach; Remove sets a flag that is never cleared and then notifies
 * the filters listed, and PluggedInAgain does its work only after that.
 */
#include "device.h"

#include <algorithm>

#include "filter.h"

namespace vcam {

namespace {
// A long-running test keeps the newest requests.
constexpr std::size_t kWireLogLimit = 20000;
} // namespace

// Members are initialised in the order the class declares them, so firmware_ must stay declared
// after identity_: it reads the identifier from the member, the parameter having been moved from.
Device::Device(int id, const DeviceModel &model, DeviceIdentity identity, std::wstring path,
               std::wstring name, std::wstring token, const DeviceOptions &options)
    : id_(id), model_(options.videoInfo2 ? WithVideoInfo2(model) : model),
      identity_(std::move(identity)), path_(std::move(path)), name_(std::move(name)),
      token_(std::move(token)), options_(options), startupDelayMs_(options.startupDelayMs),
      firmware_(identity_.uniqueId)
{
}

void Device::Remove()
{
    // The exchange lets exactly one caller through, so the filters hear of the removal once.
    if (removed_.exchange(true))
        return;
    // The filters' own destructors detach under the same lock, so none goes away meanwhile.
    std::lock_guard<std::mutex> lock(filtersMutex_);
    // The lock is held during these calls and isn't recursive, so OnDeviceRemoved must not attach
    // or detach a filter on this thread.
    for (CaptureFilter *filter : filters_)
        filter->OnDeviceRemoved();
}

void Device::PluggedInAgain()
{
    if (!removed_.load())
        return;
    std::lock_guard<std::mutex> lock(filtersMutex_);
    for (CaptureFilter *filter : filters_)
        filter->OnDeviceBack();
}

void Device::ApplyFaults(const DeviceFaults &faults)
{
    {
        std::lock_guard<std::mutex> lock(faultsMutex_);
        // Applying the same set twice would refill the countdown: of 3 failures with 2 already
        // taken, 1 must remain. The member starts at 0, so a set with generation 0 is never
        // applied.
        if (faults.generation == faultGeneration_)
            return;
        faultGeneration_ = faults.generation;
        failCount_ = static_cast<int>(faults.failPropertyCalls);
        failResult_ = faults.failPropertyResult;
    }
    // The remaining faults are atomic or have the firmware's lock, so faultsMutex_ is released
    // first and the two locks are never nested here.
    refuseSetFormat_[0] = (faults.refuseSetFormat & 1) != 0;
    refuseSetFormat_[1] = (faults.refuseSetFormat & 2) != 0;
    refuseTrigger_ = faults.refuseTrigger;
    failFrameRateList_ = faults.failFrameRateList;
    WithFirmware([&](Firmware &f) { f.SetStatusOverride(faults.replyStatus); });
}

void Device::Attach(CaptureFilter *filter)
{
    std::lock_guard<std::mutex> lock(filtersMutex_);
    filters_.push_back(filter);
}

void Device::Detach(CaptureFilter *filter)
{
    std::lock_guard<std::mutex> lock(filtersMutex_);
    filters_.erase(std::remove(filters_.begin(), filters_.end(), filter), filters_.end());
}

// The pointer leads into the device's constant model and is valid as long as the device. Null
// means the model lacks the control.
const StandardControlDef *Device::FindControl(ControlSet set, long property) const
{
    const auto &defs = set == ControlSet::ProcAmp ? model_.procAmp : model_.cameraControl;
    for (const auto &def : defs)
        if (def.property == property)
            return &def;
    return nullptr;
}

StandardControlValue Device::GetControl(ControlSet set, long property)
{
    std::lock_guard<std::mutex> lock(controlsMutex_);
    auto key = std::make_pair(static_cast<int>(set), property);
    auto it = controls_.find(key);
    if (it != controls_.end())
        return it->second;
    // A control never set answers with the model's default, and nothing is stored for it. One the
    // model lacks answers 0 with flags 0.
    const StandardControlDef *def = FindControl(set, property);
    return def == nullptr ? StandardControlValue{0, 0}
                          : StandardControlValue{def->defaultValue, def->defaultFlags};
}

// Stores the value as given; range and flags are not checked here.
void Device::SetControl(ControlSet set, long property, StandardControlValue value)
{
    std::lock_guard<std::mutex> lock(controlsMutex_);
    controls_[std::make_pair(static_cast<int>(set), property)] = value;
}

void Device::FailPropertyCalls(int count, HRESULT hr)
{
    std::lock_guard<std::mutex> lock(faultsMutex_);
    failCount_ = count < 0 ? 0 : count;
    failResult_ = hr;
}

// Uses up one of the failures asked for; hr is written only when the result is true.
bool Device::TakePropertyFailure(HRESULT *hr)
{
    std::lock_guard<std::mutex> lock(faultsMutex_);
    if (failCount_ <= 0)
        return false;
    --failCount_;
    *hr = failResult_;
    return true;
}

void Device::SetInterfaceRefused(REFIID iid, bool refuse)
{
    std::lock_guard<std::mutex> lock(faultsMutex_);
    auto it = std::find(refusedInterfaces_.begin(), refusedInterfaces_.end(), iid);
    // Each interface is listed once at most, so a single call with refuse false lifts the refusal
    // however often it was set.
    if (refuse && it == refusedInterfaces_.end())
        refusedInterfaces_.push_back(iid);
    else if (!refuse && it != refusedInterfaces_.end())
        refusedInterfaces_.erase(it);
}

bool Device::InterfaceRefused(REFIID iid)
{
    std::lock_guard<std::mutex> lock(faultsMutex_);
    return std::find(refusedInterfaces_.begin(), refusedInterfaces_.end(), iid) !=
           refusedInterfaces_.end();
}

void Device::LogWire(const VcamWireRecord &record)
{
    std::lock_guard<std::mutex> lock(wireMutex_);
    // Dropping the oldest record moves all others down: what was at index 5 is then at 4.
    if (wireLog_.size() >= kWireLogLimit)
        wireLog_.erase(wireLog_.begin());
    wireLog_.push_back(record);
}

int Device::WireLogCount()
{
    std::lock_guard<std::mutex> lock(wireMutex_);
    return static_cast<int>(wireLog_.size());
}

bool Device::WireLogGet(int index, VcamWireRecord *record)
{
    std::lock_guard<std::mutex> lock(wireMutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= wireLog_.size())
        return false;
    *record = wireLog_[static_cast<std::size_t>(index)];
    return true;
}

void Device::WireLogClear()
{
    std::lock_guard<std::mutex> lock(wireMutex_);
    wireLog_.clear();
}

} // namespace vcam

namespace vcam {

void Device::CountFilterRelease(DWORD thread)
{
    std::lock_guard<std::mutex> lock(releasesMutex_);
    ++releasesByThread_[thread];
}

LONG Device::FilterReleasesOn(DWORD thread)
{
    std::lock_guard<std::mutex> lock(releasesMutex_);
    // find is used because operator[] would add an entry for every thread asked about.
    auto it = releasesByThread_.find(thread);
    return it == releasesByThread_.end() ? 0 : it->second;
}

} // namespace vcam
