// Listing and selecting cameras as a host does, with devices of the virtual camera.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host_window.h"
#include "uvccam_dll.h"
#include "uvccam_ids.h"
#include "vcam_fixture.h"

namespace {

std::string Narrow(const std::wstring &text)
{
    return std::string(text.begin(), text.end()); // device paths and names here are ASCII
}

std::wstring SupportedPath(const std::wstring &instance)
{
    return L"\\\\?\\usb#vid_" + std::wstring(UVCCAM_VENDOR_ID_TEXT) + L"&pid_" +
           UVCCAM_PRODUCT_ID_TEXT + L"&mi_00#" + instance +
           L"#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
}

// Bytes in use in the heap of msvcrt.dll, from which the library's C runtime allocates. Walking
// the heap allocates nothing in it.
size_t BusyBytesOfRuntimeHeap()
{
    const auto heap = reinterpret_cast<HANDLE>(_get_heap_handle());
    size_t busy = 0;
    PROCESS_HEAP_ENTRY entry = {};
    HeapLock(heap);
    while (HeapWalk(heap, &entry))
        if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0)
            busy += entry.cbData;
    HeapUnlock(heap);
    return busy;
}

void __cdecl IgnoreStatus(int32_t *) {}
void __cdecl IgnoreFrame(unsigned char *, int32_t *) {}

class DeviceDiscovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(UVCCAM_FN(dll, InitializeDShow)(window.Handle(), IgnoreStatus, IgnoreFrame), 0);
    }
    void TearDown() override { UVCCAM_FN(dll, DeinitializeDevice)(); }

    struct Listing {
        int32_t count = -1;
        std::vector<DeviceListEntry> entries; // all 20 records of the block
        bool returned = false;
    };
    Listing List()
    {
        Listing listing;
        DeviceListEntry *block = UVCCAM_FN(dll, GetAvailableDevices)(&listing.count);
        listing.returned = block != nullptr;
        if (block != nullptr) {
            listing.entries.assign(block, block + UVCCAM_MAX_DEVICES);
            std::free(block); // the host frees the block with the C runtime's free
        }
        return listing;
    }

    UvccamDll dll;
    VcamDevices devices;
    HostWindow window;
};

} // namespace

TEST_F(DeviceDiscovery, ANullCountGivesNull)
{
    devices.Add(VCAM_MODEL_SUPPORTED);
    EXPECT_EQ(UVCCAM_FN(dll, GetAvailableDevices)(nullptr), nullptr);
}

TEST_F(DeviceDiscovery, ListsOnlyTheSupportedCamerasInEnumerationOrder)
{
    const VcamDevice first = devices.Add(VCAM_MODEL_SUPPORTED, SupportedPath(L"7&1a2b3c4d&0&0000"),
                                         L"Camera One");
    devices.Add(VCAM_MODEL_OTHER_VENDOR, nullptr, L"Another Vendor's Camera");
    const VcamDevice second = devices.Add(VCAM_MODEL_SUPPORTED, SupportedPath(L"7&1a2b3c4d&0&0001"),
                                          L"Camera Two");

    Listing listing = List();
    ASSERT_TRUE(listing.returned);
    ASSERT_EQ(listing.count, 2);

    // The platform's order: the same walk the system device enumerator makes.
    const std::vector<std::wstring> order = VcamDevices::EnumerationOrder();
    std::vector<std::string> expectedPaths;
    for (const std::wstring &path : order)
        if (path == first.path || path == second.path)
            expectedPaths.push_back(Narrow(path));
    ASSERT_EQ(expectedPaths.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(std::string(listing.entries[i].devicePath), expectedPaths[i]);
        const std::string name = listing.entries[i].friendlyName;
        EXPECT_EQ(name, expectedPaths[i] == Narrow(first.path) ? "Camera One" : "Camera Two");
    }
    for (int i = 2; i < UVCCAM_MAX_DEVICES; ++i) {
        const DeviceListEntry zero = {};
        EXPECT_EQ(std::memcmp(&listing.entries[i], &zero, sizeof(zero)), 0) << "entry " << i;
    }
}

TEST_F(DeviceDiscovery, CapitalVidMarkersAreNotRecognised)
{
    devices.Add(VCAM_MODEL_SUPPORTED,
                L"\\\\?\\usb#VID_" + std::wstring(UVCCAM_VENDOR_ID_TEXT) + L"&PID_" +
                    UVCCAM_PRODUCT_ID_TEXT + L"&mi_00#7&1&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global",
                L"Capitals");
    Listing listing = List();
    ASSERT_TRUE(listing.returned);
    EXPECT_EQ(listing.count, 0);
}

TEST_F(DeviceDiscovery, LongPathsAreListedAndMatchedCut)
{
    const std::wstring longPath = SupportedPath(std::wstring(300, L'a'));
    ASSERT_GT(longPath.size(), 259u);
    devices.Add(VCAM_MODEL_SUPPORTED, longPath, std::wstring(300, L'n'));

    Listing listing = List();
    ASSERT_EQ(listing.count, 1);
    EXPECT_EQ(std::string(listing.entries[0].devicePath), Narrow(longPath.substr(0, 259)));
    EXPECT_EQ(std::string(listing.entries[0].friendlyName), std::string(259, 'n'));

    // Opened by the listed (cut) text and by the whole path alike.
    EXPECT_EQ(UVCCAM_FN(dll, InitializeDevice)(listing.entries[0].devicePath), -1);
    EXPECT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), 0);
    EXPECT_EQ(UVCCAM_FN(dll, InitializeDevice)(Narrow(longPath).c_str()), -1);
}

TEST_F(DeviceDiscovery, TextsAreInTheSystemsAnsiCodePage)
{
    // The prefix's code page is Windows-1252 (Wine's choice for an English or C locale).
    if (GetACP() != 1252)
        GTEST_SKIP() << "the expected bytes are those of code page 1252, this system's is "
                     << GetACP();
    struct Case {
        const wchar_t *name;
        const char *listed; // as a host reads friendlyName
    };
    const Case cases[] = {
        {L"Plain Camera", "Plain Camera"},
        // Beyond ISO 8859-1 but in the code page: a C runtime's "C" locale would refuse them.
        {L"Cam\u2122 \u20ac\u2013\u00e9", "Cam\x99 \x80\x96\xe9"},
        // Not in the code page: no look-alike and no '?', the entry is listed without a name.
        {L"Kamera \u65e5", ""},
        {L"\u0141\u00f3d\u017a", ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED, nullptr, cases[i].name);
        Listing listing = List();
        ASSERT_EQ(listing.count, 1);
        EXPECT_EQ(std::string(listing.entries[0].friendlyName), cases[i].listed);
        EXPECT_EQ(std::string(listing.entries[0].devicePath), Narrow(camera.path));
        devices.Vcam().RemoveDevice(camera.id);
    }
}

TEST_F(DeviceDiscovery, MoreThanTwentyCamerasFillTheBlockAndNoMore)
{
    for (int i = 0; i < 25; ++i)
        devices.Add(VCAM_MODEL_SUPPORTED, SupportedPath(L"8&" + std::to_wstring(100 + i)),
                    L"Camera " + std::to_wstring(i));
    int32_t count = -1;
    DeviceListEntry *block = UVCCAM_FN(dll, GetAvailableDevices)(&count);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(count, UVCCAM_MAX_DEVICES);
    EXPECT_EQ(_msize(block), sizeof(DeviceListEntry) * UVCCAM_MAX_DEVICES);
    for (int i = 0; i < UVCCAM_MAX_DEVICES; ++i)
        EXPECT_NE(block[i].devicePath[0], '\0') << "entry " << i;
    EXPECT_EQ(_heapchk(), _HEAPOK); // nothing was written past the block
    std::free(block);
}

TEST_F(DeviceDiscovery, ReleasedListsLeaveTheRuntimesHeapAsItWas)
{
    devices.Add(VCAM_MODEL_SUPPORTED);
    const auto list = UVCCAM_FN(dll, GetAvailableDevices);
    const auto release = UVCCAM_FN(dll, ReleaseDeviceList);
    release(nullptr); // accepted, does nothing
    int32_t count = -1;
    // One round first: the platform's one-time allocations are not the list's.
    release(list(&count));
    ASSERT_EQ(count, 1);

    const size_t before = BusyBytesOfRuntimeHeap();
    for (int round = 0; round < 20; ++round)
        release(list(&count));
    const size_t after = BusyBytesOfRuntimeHeap();
    // A block left behind in any round would show as 10400 bytes or more.
    EXPECT_LT(after > before ? after - before : 0, sizeof(DeviceListEntry) * UVCCAM_MAX_DEVICES)
        << before << " bytes in use before, " << after << " after";

    // The measure sees a block that is kept.
    DeviceListEntry *kept = list(&count);
    ASSERT_NE(kept, nullptr);
    EXPECT_GE(BusyBytesOfRuntimeHeap(), after + sizeof(DeviceListEntry) * UVCCAM_MAX_DEVICES);
    release(kept);
    EXPECT_EQ(_heapchk(), _HEAPOK);
}

TEST_F(DeviceDiscovery, SelectionAcceptsTheListedPathFollowedByMoreText)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    const std::string listed = Narrow(camera.path);

    EXPECT_EQ(UVCCAM_FN(dll, InitializeDevice)((listed + "#trailing").c_str()), -1);
    EXPECT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), 0);

    const std::string shorter = listed.substr(0, listed.size() - 1);
    EXPECT_EQ(UVCCAM_FN(dll, InitializeDevice)(shorter.c_str()), 0);
    EXPECT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), -2); // nothing was opened
    EXPECT_EQ(UVCCAM_FN(dll, InitializeDevice)("\\\\?\\usb#not-a-camera"), 0);
    EXPECT_EQ(UVCCAM_FN(dll, InitializeDevice)(nullptr), 0);
}

TEST_F(DeviceDiscovery, ListingWhileADeviceIsOpenLeavesItWorking)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_EQ(UVCCAM_FN(dll, InitializeDevice)(Narrow(camera.path).c_str()), -1);
    Listing listing = List();
    EXPECT_EQ(listing.count, 1);
    EXPECT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
    EXPECT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) >= 3; }));
    EXPECT_EQ(UVCCAM_FN(dll, StopPreview)(), 0);
}
