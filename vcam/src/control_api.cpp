// The control API: plain C exports for tests, the demo and the benchmarks.
#include <windows.h>
#include <dbt.h>

#include <cstring>

#include "com_object.h"
#include "device_registry.h"
#include "registry.h"
#include "unplug.h"
#include "vcam_control.h"

using namespace vcam;

namespace {

void CopyPath(const std::wstring &path, wchar_t *out, int outChars)
{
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
    std::shared_ptr<Device> device = FindDevice(id);
    if (device == nullptr)
        return -1;
    f(*device);
    return 0;
}

int Add(int model, const wchar_t *path, const wchar_t *name, wchar_t *pathOut, int pathOutChars,
        bool announce)
{
    AddResult added = AddDevice(model, path, name);
    if (added.id < 0)
        return -1;
    CopyPath(added.path, pathOut, pathOutChars);
    if (announce)
        BroadcastDeviceChange(DBT_DEVICEARRIVAL, added.path);
    return added.id;
}

} // namespace

extern "C" {

int __cdecl VcamRegisterServer(void)
{
    return SUCCEEDED(RegisterServer()) ? 0 : -1;
}

int __cdecl VcamAddDevice(int model, const wchar_t *path, const wchar_t *name, wchar_t *pathOut,
                          int pathOutChars)
{
    return Add(model, path, name, pathOut, pathOutChars, false);
}

int __cdecl VcamAddStandingDevice(int model, const wchar_t *path, const wchar_t *name,
                                  wchar_t *pathOut, int pathOutChars)
{
    std::wstring written;
    if (!AddStandingDevice(model, path, name, written))
        return -1;
    if (pathOut != nullptr && pathOutChars > 0)
        lstrcpynW(pathOut, written.c_str(), pathOutChars);
    return 0;
}

int __cdecl VcamRemoveDevice(int id)
{
    return RemoveDevice(id) ? 0 : -1;
}

void __cdecl VcamRemoveAllDevices(void)
{
    RemoveAllDevices();
}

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
    SendDeviceChange(window, event, path);
    return 0;
}

int __cdecl VcamPlugIn(int model, const wchar_t *path, const wchar_t *name, wchar_t *pathOut,
                       int pathOutChars)
{
    return Add(model, path, name, pathOut, pathOutChars, true);
}

int __cdecl VcamHoldNextStop(int id, DWORD ms)
{
    return WithDevice(id, [&](Device &d) { d.SetHoldNextStop(ms); });
}

LONG __cdecl VcamFilterReleasesOnThread(int id, DWORD threadId)
{
    std::shared_ptr<Device> device = FindDevice(id);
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
    return WithDevice(
        id, [&](Device &d) { d.WithFirmware([&](Firmware &f) { f.SetStatusOverride(status); }); });
}

int __cdecl VcamRefuseSetFormat(int id, int pin, int refuse)
{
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

LONG __cdecl VcamFramesDelivered(int id, int pin)
{
    if (pin != VCAM_PIN_CAPTURE && pin != VCAM_PIN_STILL)
        return -1;
    std::shared_ptr<Device> device = FindDevice(id);
    return device == nullptr ? -1 : device->Delivered(pin);
}

} // extern "C"
