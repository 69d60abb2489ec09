// The control API: plain C exports for tests, the demo and the benchmarks.
#include <windows.h>
#include <dbt.h>

#include <algorithm>
#include <cstring>

#include "com_object.h"
#include "device_registry.h"
#include "registry.h"
#include "unplug.h"
#include "vcam_control.h"

using namespace vcam;

namespace {

// Writes at most outChars characters, terminator included, and cuts a longer path without telling
// the caller. With outChars 10 and a path of 50 characters, nine are copied and the terminator
// goes to index 9.
void CopyPath(const std::wstring &path, wchar_t *out, int outChars)
{
    // A caller that doesn't want the path passes null or a count of 0. The check must come before
    // outChars - 1 is made unsigned: a 0 would become a huge count there.
    if (out == nullptr || outChars <= 0)
        return;
    std::size_t count = std::min(path.size(), static_cast<std::size_t>(outChars - 1));
    std::wmemcpy(out, path.c_str(), count);
    out[count] = L'\0';
}

// Runs f(Device &) for a known id: 0, or -1 for an unknown id.
template <typename F>
int WithDevice(int id, F &&f)
{
    // The shared pointer keeps the device alive until f is done, even if another thread removes
    // the id meanwhile.
    std::shared_ptr<Device> device = FindDevice(id);
    if (device == nullptr)
        return -1;
    // What f returns is dropped, so -1 from this helper speaks of the id alone.
    f(*device);
    return 0;
}

// Null becomes the empty text, since a std::wstring must not be built from a null pointer.
std::wstring TextOf(const wchar_t *text)
{
    return text != nullptr ? std::wstring(text) : std::wstring();
}

// The camera the options describe; false for options that name nothing sensible.
bool DescriptionOf(const VcamCameraOptions *options, CameraDescription &description)
{
    if (options == nullptr || options->startupDelayMs < -1)
        return false;
    description.model = options->model;
    description.serial = TextOf(options->serial);
    description.path = TextOf(options->path);
    description.name = TextOf(options->name);
    if ((options->serial != nullptr && description.serial.empty()) ||
        (options->path != nullptr && description.path.empty()))
        return false;
    if (options->startupDelayMs >= 0)
        description.options.startupDelayMs = static_cast<DWORD>(options->startupDelayMs);
    description.options.huffmanTables = options->mjpgWithoutHuffmanTables == 0;
    description.options.videoInfo2 = options->videoInfo2 != 0;
    return true;
}

// The result points at the caller's strings and doesn't copy them, so it may be used only while
// they live.
VcamCameraOptions LegacyOptions(int model, const wchar_t *path, const wchar_t *name, bool announce)
{
    VcamCameraOptions options;
    // The defaults come first because they overwrite the whole structure.
    VcamDefaultCameraOptions(&options);
    options.model = model;
    options.path = path;
    options.name = name;
    options.announce = announce ? 1 : 0;
    return options;
}

// N is deduced from the array itself, so the limit can't differ from the field's real size.
template <std::size_t N>
void CopyText(const std::wstring &text, wchar_t (&out)[N])
{
    CopyPath(text, out, static_cast<int>(N));
}

} // namespace

extern "C" {

int __cdecl VcamRegisterServer(void)
{
    return SUCCEEDED(RegisterServer()) ? 0 : -1;
}

void __cdecl VcamDefaultCameraOptions(VcamCameraOptions *options)
{
    if (options == nullptr)
        return;
    *options = VcamCameraOptions{};
    options->model = VCAM_MODEL_SUPPORTED;
    // Zero would be a real delay of 0 ms, so "not given" needs a value of its own.
    options->startupDelayMs = -1;
}

int __cdecl VcamAddCamera(const VcamCameraOptions *options, wchar_t *pathOut, int pathOutChars)
{
    CameraDescription description;
    if (!DescriptionOf(options, description))
        return -1;
    AddResult added = AddDevice(description);
    if (added.id < 0)
        return -1;
    CopyPath(added.path, pathOut, pathOutChars);
    if (options->announce != 0)
        BroadcastDeviceChange(DBT_DEVICEARRIVAL, added.path);
    return added.id;
}

int __cdecl VcamAddStandingCamera(const VcamCameraOptions *options, wchar_t *pathOut,
                                  int pathOutChars)
{
    CameraDescription description;
    if (!DescriptionOf(options, description))
        return -1;
    const std::wstring written = AddStandingDevice(description);
    if (written.empty())
        return -1;
    CopyPath(written, pathOut, pathOutChars);
    // A standing camera is there for every process: every process hears it arrive.
    if (options->announce != 0)
        BroadcastDeviceChange(DBT_DEVICEARRIVAL, written, 0);
    return 0;
}

int __cdecl VcamSetStartupDelay(int id, int ms)
{
    // A negative value would turn into a delay of many days when cast to DWORD. Unlike in the
    // options, -1 has no meaning of its own here.
    if (ms < 0)
        return -1;
    return WithDevice(id, [&](Device &d) { d.SetStartupDelay(static_cast<DWORD>(ms)); });
}

// A null path or name counts as not given. No arrival is broadcast; VcamPlugIn is the same call
// with the broadcast.
int __cdecl VcamAddDevice(int model, const wchar_t *path, const wchar_t *name, wchar_t *pathOut,
                          int pathOutChars)
{
    const VcamCameraOptions options = LegacyOptions(model, path, name, false);
    return VcamAddCamera(&options, pathOut, pathOutChars);
}

int __cdecl VcamAddStandingDevice(int model, const wchar_t *path, const wchar_t *name,
                                  wchar_t *pathOut, int pathOutChars)
{
    const VcamCameraOptions options = LegacyOptions(model, path, name, false);
    return VcamAddStandingCamera(&options, pathOut, pathOutChars);
}

int __cdecl VcamPlugStanding(const wchar_t *path, DWORD processId)
{
    if (path == nullptr)
        return -1;
    // The message carries the path returned here and not the caller's text, and it goes out only
    // once the plugging has succeeded.
    const std::wstring plugged = PlugStandingDevice(path);
    if (plugged.empty())
        return -1;
    BroadcastDeviceChange(DBT_DEVICEARRIVAL, plugged, processId);
    return 0;
}

int __cdecl VcamRemoveStanding(const wchar_t *path)
{
    return path != nullptr && RemoveStandingDevice(path) ? 0 : -1;
}

int __cdecl VcamSetStandingFaults(const wchar_t *path, const VcamStandingFaults *faults)
{
    // A negative call count would become a huge one as a DWORD. The reply status is -1 or a byte's
    // value.
    if (path == nullptr || faults == nullptr || faults->failPropertyCalls < 0 ||
        faults->replyStatus < -1 || faults->replyStatus > 255)
        return -1;
    DeviceFaults set;
    set.failPropertyCalls = static_cast<DWORD>(faults->failPropertyCalls);
    // A result of 0 is S_OK, which would not be a failure, so E_FAIL takes its place.
    set.failPropertyResult = faults->failPropertyResult != 0 ? faults->failPropertyResult : E_FAIL;
    set.replyStatus = faults->replyStatus;
    // Bit 0 refuses for pin 0 and bit 1 for pin 1, as Device::ApplyFaults reads them: 2 refuses
    // pin 1 only, 3 both.
    set.refuseSetFormat = static_cast<DWORD>(faults->refuseSetFormat & 3);
    set.refuseTrigger = faults->refuseTrigger != 0;
    set.failFrameRateList = faults->failFrameRateList != 0;
    return SetStandingFaults(path, set) ? 0 : -1;
}

// Returns how many cameras there are, not how many were written. With room for 2 and 5 cameras it
// fills 2 and returns 5, so a first call with null and 0 tells the size to allocate.
int __cdecl VcamListCameras(VcamCameraInfo *cameras, int capacity)
{
    const std::vector<ListedCamera> listed = ListCameras();
    // std::max turns a negative capacity into 0 before the cast, which would otherwise make it
    // enormous.
    for (std::size_t i = 0; cameras != nullptr && i < listed.size() && i < static_cast<std::size_t>(std::max(capacity, 0)); ++i) {
        VcamCameraInfo &info = cameras[i];
        info = VcamCameraInfo{};
        const DeviceKey &key = listed[i].key;
        CopyText(key.devicePath, info.path);
        CopyText(key.friendlyName, info.name);
        CopyText(key.serial, info.serial);
        info.model = key.model;
        info.plugged = listed[i].plugged ? 1 : 0;
        info.standing = listed[i].standing ? 1 : 0;
        info.startupDelayMs = static_cast<int>(key.options.startupDelayMs);
        info.mjpgWithoutHuffmanTables = key.options.huffmanTables ? 0 : 1;
        info.videoInfo2 = key.options.videoInfo2 ? 1 : 0;
    }
    return static_cast<int>(listed.size());
}

int __cdecl VcamRemoveDevice(int id)
{
    return RemoveDevice(id) ? 0 : -1;
}

void __cdecl VcamRemoveAllDevices(void)
{
    RemoveAllDevices();
}

// The unplugging comes before the broadcast, so a program that reacts to the message finds it
// done. The returned pointer keeps the device, and so its path, alive until the message is sent.
int __cdecl VcamUnplug(int id)
{
    std::shared_ptr<Device> device = UnplugDevice(id);
    if (device == nullptr)
        return -1;
    BroadcastDeviceChange(DBT_DEVICEREMOVECOMPLETE, device->Path());
    return 0;
}

int __cdecl VcamUnplugStanding(const wchar_t *path, DWORD processId)
{
    if (path == nullptr)
        return -1;
    const std::wstring registered = UnplugStandingDevice(path);
    if (registered.empty())
        return -1;
    BroadcastDeviceChange(DBT_DEVICEREMOVECOMPLETE, registered, processId);
    return 0;
}

int __cdecl VcamSendDeviceChange(HWND window, WPARAM event, const wchar_t *path)
{
    if (path == nullptr)
        return -1;
    // The window and the event are passed on unchecked, and 0 says only that the call was made.
    SendDeviceChange(window, event, path);
    return 0;
}

int __cdecl VcamPlugIn(int model, const wchar_t *path, const wchar_t *name, wchar_t *pathOut,
                       int pathOutChars)
{
    const VcamCameraOptions options = LegacyOptions(model, path, name, true);
    return VcamAddCamera(&options, pathOut, pathOutChars);
}

// The hold serves one stop: Device::TakeStopHold resets it to 0 on reading. A second call before
// that stop replaces the first, and 0 cancels it.
int __cdecl VcamHoldNextStop(int id, DWORD ms)
{
    return WithDevice(id, [&](Device &d) { d.SetHoldNextStop(ms); });
}

LONG __cdecl VcamFilterReleasesOnThread(int id, DWORD threadId)
{
    std::shared_ptr<Device> device = FindDevice(id);
    // 0 means a known device without releases on that thread; -1 means an unknown id.
    return device == nullptr ? -1 : device->FilterReleasesOn(threadId);
}

int __cdecl VcamFailPropertyCalls(int id, int count, HRESULT hr)
{
    return WithDevice(id, [&](Device &d) { d.FailPropertyCalls(count, hr); });
}

int __cdecl VcamSetReplyStatus(int id, int status)
{
    if (status < -1 || status > 255)
        return -1;
    // The inner function runs under the firmware's lock, so the change can't fall into the middle
    // of other work done through WithFirmware.
    return WithDevice(
        id, [&](Device &d) { d.WithFirmware([&](Firmware &f) { f.SetStatusOverride(status); }); });
}

int __cdecl VcamRefuseSetFormat(int id, int pin, int refuse)
{
    // Device looks only at the lowest bit of a pin number, so a 2 let through would be taken for
    // pin 0.
    if (pin != VCAM_PIN_CAPTURE && pin != VCAM_PIN_STILL)
        return -1;
    return WithDevice(id, [&](Device &d) { d.SetRefuseSetFormat(pin, refuse != 0); });
}

int __cdecl VcamRefuseTrigger(int id, int refuse)
{
    return WithDevice(id, [&](Device &d) { d.SetRefuseTrigger(refuse != 0); });
}

int __cdecl VcamFailFrameRateList(int id, int fail)
{
    return WithDevice(id, [&](Device &d) { d.SetFailFrameRateList(fail != 0); });
}

int __cdecl VcamFailInterface(int id, REFIID iid, int fail)
{
    return WithDevice(id, [&](Device &d) { d.SetInterfaceRefused(iid, fail != 0); });
}

int __cdecl VcamSetFirmwareVersionBytes(int id, const BYTE bytes[6])
{
    if (bytes == nullptr)
        return -1;
    std::array<std::uint8_t, 6> version;
    std::memcpy(version.data(), bytes, 6);
    return WithDevice(
        id, [&](Device &d) { d.WithFirmware([&](Firmware &f) { f.SetVersionBytes(version); }); });
}

// Replaces the identifier the firmware got when the device was made. The path and the picture mark
// came from the same identity and stay as they are.
int __cdecl VcamSetUniqueIdBytes(int id, const BYTE bytes[8])
{
    if (bytes == nullptr)
        return -1;
    std::array<std::uint8_t, 8> uniqueId;
    std::memcpy(uniqueId.data(), bytes, 8);
    return WithDevice(
        id, [&](Device &d) { d.WithFirmware([&](Firmware &f) { f.SetUniqueIdBytes(uniqueId); }); });
}

int __cdecl VcamWireLogCount(int id)
{
    std::shared_ptr<Device> device = FindDevice(id);
    return device == nullptr ? -1 : device->WireLogCount();
}

// An index counts from the oldest record kept. Once the log is full each new record shifts the
// others down by one, so a loop over VcamWireLogCount is exact only while no requests arrive.
int __cdecl VcamWireLogGet(int id, int index, VcamWireRecord *record)
{
    std::shared_ptr<Device> device = FindDevice(id);
    if (device == nullptr || record == nullptr)
        return -1;
    return device->WireLogGet(index, record) ? 0 : -1;
}

void __cdecl VcamWireLogClear(int id)
{
    WithDevice(id, [](Device &d) { d.WireLogClear(); });
}

LONG __cdecl VcamLiveObjects(void)
{
    return LiveObjectCount();
}

int __cdecl VcamStreamingThreads(const wchar_t *path, int pin)
{
    if (path == nullptr || (pin != VCAM_PIN_CAPTURE && pin != VCAM_PIN_STILL))
        return -1;
    return static_cast<int>(StreamingThreads(path, pin));
}

int __cdecl VcamCopyLastStill(int id, BYTE *buffer, int capacity)
{
    std::shared_ptr<Device> device = FindDevice(id);
    if (device == nullptr || capacity < 0 || (buffer == nullptr && capacity > 0))
        return -1;
    const std::vector<BYTE> still = device->LastStill();
    if (capacity > 0 && !still.empty())
        std::memcpy(buffer, still.data(),
                    std::min(still.size(), static_cast<std::size_t>(capacity)));
    return static_cast<int>(still.size());
}

int __cdecl VcamPostDeviceLost(int id, int post)
{
    return WithDevice(id, [&](Device &d) { d.SetPostDeviceLost(post != 0); });
}

LONG __cdecl VcamDeviceLostEvents(int id)
{
    std::shared_ptr<Device> device = FindDevice(id);
    return device == nullptr ? -1 : device->DeviceLostPosted();
}

LONG __cdecl VcamFramesDelivered(int id, int pin)
{
    if (pin != VCAM_PIN_CAPTURE && pin != VCAM_PIN_STILL)
        return -1;
    std::shared_ptr<Device> device = FindDevice(id);
    return device == nullptr ? -1 : device->Delivered(pin);
}

} // extern "C"
