// GetAvailableDevices: the supported cameras for the host, as a block of DeviceListEntry records.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>

#include "debug_log.h"
#include "device_ids.h"
#include "discovery.h"
#include "guarded_call.h"
#include "kept_presenters.h"
#include "video_input_devices.h"

namespace {

// Enters the thread's single-threaded apartment for the life of the object, and leaves it only
// when the entry counted (S_OK, or S_FALSE: already in it); a thread in the multithreaded
// apartment is left as it is.
class ApartmentEntry {
public:
    ApartmentEntry() : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ApartmentEntry()
    {
        if (entered_)
            CoUninitialize();
    }
    ApartmentEntry(const ApartmentEntry &) = delete;
    ApartmentEntry &operator=(const ApartmentEntry &) = delete;

private:
    const bool entered_;
};

struct FreeBlock {
    void operator()(DeviceListEntry *block) const { std::free(block); }
};
using DeviceBlock = std::unique_ptr<DeviceListEntry, FreeBlock>;

// Adds a device of the walk to the list when it is a supported camera.
void ListDevice(const VideoInputDevice &device, DeviceListEntry *block)
{
    const wchar_t *path = device.path;
    const DeviceIds ids = LogDeviceIds(path);
    if (!IsSupportedIds(ids.vendor, ids.product))
        return;

    // The block has room for UVCCAM_MAX_DEVICES entries and is never written past them.
    if (g_imonikerIndx_vid >= UVCCAM_MAX_DEVICES) {
        DebugLog(1, L"GetAvailableDevices: list full (%d), %s not listed\r\n",
                 UVCCAM_MAX_DEVICES, path);
        return;
    }
    DeviceListEntry &entry = block[g_imonikerIndx_vid];
    std::memset(&entry, 0, sizeof(entry));
    // A path the host's code page cannot carry could never be selected again: not listed.
    if (!ToMultibyte(entry.devicePath, sizeof(entry.devicePath), path)) {
        std::memset(&entry, 0, sizeof(entry));
        return;
    }

    VariantHolder name;
    if (FAILED(device.bag->Read(L"FriendlyName", name.Get(), nullptr)) || name->vt != VT_BSTR) {
        // Left out: the slot stays zero and is used again by the next supported camera.
        DebugLog(1, L"Device friendly name read failed\r\n");
        std::memset(&entry, 0, sizeof(entry));
        return;
    }
    ToMultibyte(entry.friendlyName, sizeof(entry.friendlyName), name->bstrVal);
    ++g_imonikerIndx_vid;
}

DeviceListEntry *ListSupportedDevices(int32_t *count)
{
    g_imonikerIndx_vid = 0;
    DeviceBlock block(static_cast<DeviceListEntry *>(
        std::calloc(UVCCAM_MAX_DEVICES, sizeof(DeviceListEntry))));
    if (!block)
        return nullptr;

    // A thread already in an apartment of either kind still enumerates; what this call entered
    // it leaves again, once the walk's objects are gone.
    const ApartmentEntry apartment;
    // An open device keeps working: its graph holds references of its own.
    IMonRelease(&g_pSelectedMoniker);

    // A property bag that cannot be bound gives the whole list up.
    const WalkEnd end = WalkVideoInputDevices(PathRead::Succeeded, [&](VideoInputDevice &device) {
        ListDevice(device, block.get());
        return WalkStep::Next;
    });
    if (end == WalkEnd::NoEnumerator)
        return Failed<DeviceListEntry *>(nullptr, "GetAvailableDevices", Failure::NoVideoDevice);

    *count = g_imonikerIndx_vid;
    if (g_imonikerIndx_vid > 0) // the renderer's presenter is made while the host chooses
        MakePresenterAhead();
    DebugLog(1, L"At end g_imonikerIndx_vid=%d\n", g_imonikerIndx_vid);
    return end == WalkEnd::Unreadable ? Failed<DeviceListEntry *>(nullptr, "GetAvailableDevices",
                                                                  Failure::DeviceListUnreadable)
                                      : block.release();
}

} // namespace

extern "C" DeviceListEntry *__cdecl GetAvailableDevices(int32_t *count)
{
    if (count == nullptr)
        return Failed<DeviceListEntry *>(nullptr, "GetAvailableDevices", Failure::NullArgument,
                                         E_POINTER);
    return GuardedCall(L"Exception EnumerateVideoDevices....\r\n",
                       static_cast<DeviceListEntry *>(nullptr),
                       [&] { return ListSupportedDevices(count); });
}

extern "C" void __cdecl ReleaseDeviceList(DeviceListEntry *list)
{
    // The block came from the C runtime this library links (msvcrt.dll); a host built against
    // another runtime (UCRT, Delphi's, the .NET marshaller) would free it into the wrong heap.
    std::free(list);
}
