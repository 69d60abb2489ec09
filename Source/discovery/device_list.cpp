// GetAvailableDevices: the supported cameras for the host, as a block of DeviceListEntry records.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>

#include "debug_log.h"
#include "discovery.h"
#include "guarded_call.h"
#include "video_input_devices.h"

namespace {

struct FreeBlock {
    void operator()(DeviceListEntry *block) const { std::free(block); }
};
using DeviceBlock = std::unique_ptr<DeviceListEntry, FreeBlock>;

enum class Listing { Complete, Dropped };

// Adds the device of one moniker to the list when it is a supported camera.
// Dropped when the moniker's property bag cannot be bound: the whole list is then given up.
Listing ListDevice(IMoniker *moniker, DeviceListEntry *block)
{
    ComPtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag))))
        return Listing::Dropped;
    wchar_t path[kPathChars] = {};
    if (FAILED(ReadDevicePath(bag.Get(), path)))
        return Listing::Complete;

    const DeviceIds ids = LogDeviceIds(path);
    if (!IsSupportedIds(ids.vendor, ids.product))
        return Listing::Complete;

    // The block has room for UVCCAM_MAX_DEVICES entries and is never written past them.
    if (g_imonikerIndx_vid >= UVCCAM_MAX_DEVICES) {
        DebugLog(1, L"GetAvailableDevices: list full (%d), %s not listed\r\n",
                 UVCCAM_MAX_DEVICES, path);
        return Listing::Complete;
    }
    DeviceListEntry &entry = block[g_imonikerIndx_vid];
    std::memset(&entry, 0, sizeof(entry));
    // A path the host's code page cannot carry could never be selected again: not listed.
    if (!ToMultibyte(entry.devicePath, sizeof(entry.devicePath), path)) {
        std::memset(&entry, 0, sizeof(entry));
        return Listing::Complete;
    }

    VariantHolder name;
    if (FAILED(bag->Read(L"FriendlyName", name.Get(), nullptr)) || name->vt != VT_BSTR) {
        // Left out: the slot stays zero and is used again by the next supported camera.
        DebugLog(1, L"Device friendly name read failed\r\n");
        std::memset(&entry, 0, sizeof(entry));
        return Listing::Complete;
    }
    ToMultibyte(entry.friendlyName, sizeof(entry.friendlyName), name->bstrVal);
    ++g_imonikerIndx_vid;
    return Listing::Complete;
}

DeviceListEntry *ListSupportedDevices(int32_t *count)
{
    g_imonikerIndx_vid = 0;
    DeviceBlock block(static_cast<DeviceListEntry *>(
        std::calloc(UVCCAM_MAX_DEVICES, sizeof(DeviceListEntry))));
    if (!block)
        return nullptr;

    // The result is not examined: a thread already in an apartment still enumerates.
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // An open device keeps working: its graph holds references of its own.
    IMonRelease(&g_pSelectedMoniker);

    ComPtr<IEnumMoniker> monikers;
    if (!CreateVideoInputEnumerator(monikers))
        return nullptr;

    bool dropped = false;
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        if (ListDevice(moniker.Get(), block.get()) == Listing::Dropped) {
            dropped = true;
            break;
        }
        moniker.Reset();
    }

    *count = g_imonikerIndx_vid;
    DebugLog(1, L"At end g_imonikerIndx_vid=%d\n", g_imonikerIndx_vid);
    return dropped ? nullptr : block.release();
}

} // namespace

extern "C" DeviceListEntry *__cdecl GetAvailableDevices(int32_t *count)
{
    if (count == nullptr)
        return nullptr;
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
