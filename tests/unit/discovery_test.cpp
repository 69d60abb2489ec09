// Listing and selecting cameras over a fake system device enumerator when the enumerator, a
// device's property bag or one of its properties fails; the path read of the kept moniker; the ID
// texts cut out of a path.
#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "device_ids.h"
#include "discovery.h"
#include "log_capture.h"
#include "uvccam.h"
#include "uvccam_ids.h"
#include "xu_fakes.h"

namespace {

std::wstring Lower(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

std::wstring UsbPath(const std::wstring &vendor, const std::wstring &product,
                     const std::wstring &instance)
{
    return L"\\\\?\\usb#vid_" + vendor + L"&pid_" + product + L"&mi_00#" + instance +
           L"#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
}

std::string Narrow(const std::wstring &text) { return {text.begin(), text.end()}; } // ASCII here

const std::wstring kVendor = Lower(UVCCAM_VENDOR_ID_TEXT);
const std::wstring kProduct = Lower(UVCCAM_PRODUCT_ID_TEXT);

// A value no listing produces: the count was not written.
constexpr int32_t kUntouched = 0x5A5A5A5A;
// A last-error code left by something earlier on the thread.
constexpr DWORD kStaleLastError = ERROR_ACCESS_DENIED;

// What a device is like, for a table row.
struct Device {
    std::wstring path;
    std::wstring name;
    HRESULT bagResult = S_OK;
    bool pathReadable = true;
    bool nameReadable = true;
    HRESULT pathResult = S_OK;
};

const Device kFirst{UsbPath(kVendor, kProduct, L"7&11&0&0001"), L"Front camera"};
const Device kSecond{UsbPath(kVendor, kProduct, L"7&22&0&0002"), L"Rear camera"};
const Device kOtherVendor{UsbPath(L"046d", kProduct, L"7&33&0&0003"), L"Other vendor"};
const Device kOtherProduct{UsbPath(kVendor, L"0012", L"7&44&0&0004"), L"Other product"};
const Device kNoBag{UsbPath(kVendor, kProduct, L"7&55&0&0005"), L"No bag", E_FAIL};
const Device kNoPath{UsbPath(kVendor, kProduct, L"7&66&0&0006"), L"No path", S_OK, false};
const Device kNoName{UsbPath(kVendor, kProduct, L"7&77&0&0007"), L"No name", S_OK, true, false};
// The DevicePath read hands the path with a success other than S_OK.
const Device kPathFalse{UsbPath(kVendor, kProduct, L"7&88&0&0008"), L"Path false", S_OK, true, true,
                        S_FALSE};

// The entry a listed device should have: both texts, zeros after them.
DeviceListEntry EntryOf(const Device &device)
{
    DeviceListEntry entry = {};
    const std::string name = Narrow(device.name).substr(0, UVCCAM_TEXT_FIELD - 1);
    const std::string path = Narrow(device.path).substr(0, UVCCAM_TEXT_FIELD - 1);
    std::memcpy(entry.friendlyName, name.data(), name.size());
    std::memcpy(entry.devicePath, path.data(), path.size());
    return entry;
}

std::string Describe(const DeviceListEntry &entry)
{
    return "name \"" + std::string(entry.friendlyName, strnlen(entry.friendlyName, UVCCAM_TEXT_FIELD)) +
           "\", path \"" + std::string(entry.devicePath, strnlen(entry.devicePath, UVCCAM_TEXT_FIELD)) +
           "\"";
}

class DiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    }

    void TearDown() override
    {
        Reset();
        CoUninitialize();
    }

    // Gives back the kept moniker and checks that every device got all its references back.
    void Reset()
    {
        IMonRelease(&g_pSelectedMoniker);
        cameras_.DetachAll();
    }

    FakeDevice &AddDevice(const Device &d)
    {
        FakeDevice &device = cameras_.Add(d.path);
        device.friendlyName = d.name;
        device.bagResult = d.bagResult;
        device.pathReadable = d.pathReadable;
        device.nameReadable = d.nameReadable;
        device.pathResult = d.pathResult;
        return device;
    }

    FakeDeviceEnumerator &Enumerator() { return cameras_.Enumerator(); }

    // Every DeviceListEntry of the block, which is freed as a host frees it.
    static std::vector<DeviceListEntry> Take(DeviceListEntry *block)
    {
        std::vector<DeviceListEntry> entries(block, block + UVCCAM_MAX_DEVICES);
        std::free(block);
        return entries;
    }

    FakeCameras cameras_;
};

} // namespace

TEST_F(DiscoveryTest, ListingAndSelectionWhenTheEnumerationFails)
{
    // One host text handed to the selection, and what it should find.
    struct Selection {
        std::wstring hostPath;
        int32_t result;
        int kept = -1; // the device (index in the row) whose moniker is kept, -1 none
    };
    struct Case {
        const char *name;
        std::vector<Device> devices;
        bool refuseCreation;
        bool walked;                // the enumerators were created and the devices walked
        bool listReturned;
        int32_t count;              // written when walked
        std::vector<Device> listed; // the valid entries, in order; every other slot stays zero
        std::vector<std::wstring> lines; // failure lines the listing and every selection write
        std::vector<Selection> selections;
    };
    const std::wstring kEnd = L"At end g_imonikerIndx_vid=";
    const std::wstring kNoEnumerator = L"Cocreateinstance failed...0\n";
    const std::wstring kNoDevices = L"DeviceManager::DetectDevice -- false \n";
    const Case cases[] = {
        {"a bag that cannot be bound after a listed camera drops the list",
         {kFirst, kNoBag, kSecond}, false, true, false, 1, {}, {},
         {{kFirst.path, 0, 0}, {kSecond.path, -1}, {kNoBag.path, -1}}},
        {"a bag that cannot be bound before any camera still writes the count",
         {kNoBag, kFirst}, false, true, false, 0, {}, {},
         {{kFirst.path, -1}}},
        {"no video input device at all", {}, false, false, false, 0, {}, {kNoDevices},
         {{kFirst.path, -2}}},
        {"the device enumerator cannot be created", {kFirst}, true, false, false, 0, {},
         {kNoEnumerator},
         {{kFirst.path, -2}}},
        {"devices present, none supported", {kOtherVendor, kOtherProduct}, false, true, true, 0,
         {}, {},
         {{kOtherVendor.path, -2}, {kOtherProduct.path, -2}}},
        {"a device whose path cannot be read is passed over", {kNoPath, kFirst}, false, true,
         true, 1, {kFirst}, {},
         {{kNoPath.path, -2}, {kFirst.path, 0, 1}}},
        {"a path read that succeeds without S_OK counts", {kPathFalse, kFirst}, false, true, true,
         2, {kPathFalse, kFirst}, {},
         {{kPathFalse.path, 0, 0}, {kFirst.path, 0, 1}}},
        {"a camera without a name is left out, its slot taken by the next camera",
         {kNoName, kFirst, kSecond}, false, true, true, 2, {kFirst, kSecond}, {},
         {{kNoName.path, 0, 0}, {kSecond.path, 0, 2}}},
        {"a last camera without a name leaves its slot empty", {kFirst, kNoName}, false, true,
         true, 1, {kFirst}, {},
         {{kNoName.path, 0, 1}, {kFirst.path, 0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        for (const Device &d : c.devices)
            AddDevice(d);
        Enumerator().refuseCreation = c.refuseCreation;
        const int32_t count = c.walked ? c.count : kUntouched;
        // Each of the two failure lines is written once where the row expects it, else never.
        const auto expectFailureLines = [&](const LogCapture &log) {
            for (const std::wstring &line : {kNoEnumerator, kNoDevices}) {
                const bool wanted = std::find(c.lines.begin(), c.lines.end(), line) != c.lines.end();
                EXPECT_EQ(log.Count(line), wanted ? 1u : 0u) << Narrow(line);
            }
        };
        size_t nameFailures = 0;
        for (const Device &d : c.devices)
            nameFailures += d.nameReadable ? 0 : 1;

        // The listing.
        {
            g_imonikerIndx_vid = 7; // left by an earlier listing
            int32_t written = kUntouched;
            LogCapture log;
            SetLastError(kStaleLastError);

            DeviceListEntry *block = GetAvailableDevices(&written);

            EXPECT_EQ(block != nullptr, c.listReturned);
            EXPECT_EQ(written, count);
            EXPECT_EQ(g_imonikerIndx_vid, c.walked ? c.count : 0);
            expectFailureLines(log);
            EXPECT_EQ(log.Count(kEnd + std::to_wstring(c.count) + L"\n"), c.walked ? 1u : 0u);
            EXPECT_EQ(log.Contains(kEnd), c.walked);
            EXPECT_EQ(log.Count(L"Device friendly name read failed\r\n"), nameFailures);
            if (block != nullptr) {
                const std::vector<DeviceListEntry> entries = Take(block);
                for (size_t i = 0; i < entries.size(); ++i) {
                    const DeviceListEntry expected =
                        i < c.listed.size() ? EntryOf(c.listed[i]) : DeviceListEntry{};
                    EXPECT_EQ(std::memcmp(&entries[i], &expected, sizeof(expected)), 0)
                        << "slot " << i << " holds " << Describe(entries[i]) << ", expected "
                        << Describe(expected);
                }
            }
        }

        // The selection that InitializeDevice runs, after that listing.
        for (const Selection &s : c.selections) {
            SCOPED_TRACE(Narrow(s.hostPath));
            const std::string hostPath = Narrow(s.hostPath);
            LogCapture log;
            SetLastError(kStaleLastError);

            EXPECT_EQ(EnumerateVideoDevices(hostPath.c_str()), s.result);

            // An earlier selection's moniker never survives a later one.
            IMoniker *expected = s.kept >= 0 ? &cameras_[s.kept].moniker : nullptr;
            EXPECT_EQ(g_pSelectedMoniker.Get(), expected);
            if (s.kept >= 0) {
                EXPECT_EQ(cameras_[s.kept].moniker.refs, 1) << "the selection's reference";
                EXPECT_EQ(cameras_[s.kept].bag.refs, 0);
            }
            EXPECT_EQ(g_imonikerIndx_vid, c.walked ? c.count : 0) << "only a listing changes it";
            expectFailureLines(log);
            EXPECT_EQ(log.Count(kEnd + std::to_wstring(c.count) + L"\n"), c.walked ? 1u : 0u);
            EXPECT_EQ(log.Contains(kEnd), c.walked);
            EXPECT_EQ(log.Count(L"Device friendly name read failed\r\n"), 0u);
        }

        // Only a created device enumerator is asked for the video input category.
        const size_t asked = c.refuseCreation ? 0 : 1 + c.selections.size();
        EXPECT_EQ(Enumerator().categoriesAskedFor.size(), asked);
        for (const GUID &category : Enumerator().categoriesAskedFor)
            EXPECT_TRUE(IsEqualGUID(category, CLSID_VideoInputDeviceCategory));
    }
}

TEST_F(DiscoveryTest, ThePathOfTheKeptMonikerIsReadOrLeftAsItWas)
{
    const std::wstring longPath = kFirst.path + std::wstring(300 - kFirst.path.size(), L'x');
    struct Case {
        const char *name;
        std::wstring path;
        HRESULT bagResult; // set after the selection kept the moniker
        bool pathReadable;
        bool written;
        std::wstring line;
    };
    const Case cases[] = {
        {"read", kFirst.path, S_OK, true, true,
         L"GetDevicePathForMoniker : devicepath = " + kFirst.path + L" \r\n"},
        {"read and cut at 259 characters", longPath, S_OK, true, true,
         L"GetDevicePathForMoniker : devicepath = " + longPath.substr(0, 259) + L" \r\n"},
        {"a bag that cannot be bound", kFirst.path, E_FAIL, true, false,
         L"Exception caught in hr:80004005 \r\n"},
        {"a path that cannot be read", kFirst.path, S_OK, false, false,
         L"Exception caught in hr:80070002 \r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        FakeDevice &camera = AddDevice({c.path, L"Front camera"});
        Enumerator();
        const std::string hostPath = Narrow(c.path);
        ASSERT_EQ(EnumerateVideoDevices(hostPath.c_str()), 0);
        camera.bagResult = c.bagResult;
        camera.pathReadable = c.pathReadable;
        // What the buffer held before: a shorter path, and characters after its terminator.
        wchar_t buffer[kPathChars];
        std::wmemset(buffer, L'#', kPathChars);
        const std::wstring earlier = L"\\\\?\\earlier";
        std::wmemcpy(buffer, earlier.c_str(), earlier.size() + 1);
        wchar_t before[kPathChars];
        std::wmemcpy(before, buffer, kPathChars);
        LogCapture log;

        GetDevicePathForMoniker(g_pSelectedMoniker.Get(), buffer);

        if (c.written) {
            EXPECT_EQ(std::wstring(buffer, wcsnlen(buffer, kPathChars)), c.path.substr(0, 259));
        } else {
            EXPECT_EQ(std::wmemcmp(buffer, before, kPathChars), 0)
                << "now holds " << Narrow(std::wstring(buffer, wcsnlen(buffer, kPathChars)));
        }
        EXPECT_EQ(log.Count(c.line), 1u);
        EXPECT_EQ(log.Contains(L"Exception caught in hr:"), !c.written);
        EXPECT_EQ(g_pSelectedMoniker.Get(), &camera.moniker) << "the moniker stays kept";
        EXPECT_EQ(camera.bag.refs, 0);
    }

    // Nothing kept: nothing written.
    Reset();
    wchar_t buffer[kPathChars] = L"\\\\?\\earlier";
    GetDevicePathForMoniker(g_pSelectedMoniker.Get(), buffer);
    EXPECT_STREQ(buffer, L"\\\\?\\earlier");
}

TEST(DiscoveryIds, TheFourCharactersAfterTheFirstLowerCaseMarkers)
{
    struct Case {
        std::wstring path;
        std::wstring vendor;
        std::wstring product;
    };
    const Case cases[] = {
        {L"\\\\?\\usb#vid_abcd&pid_12ef&mi_00#7&1&0&0000", L"abcd", L"12ef"},
        {L"\\\\?\\usb#pid_12ef&vid_abcd", L"abcd", L"12ef"},
        {L"\\\\?\\usb#vid_abcdef&pid_12", L"abcd", L"12"}, // cut at four; fewer at the end
        {L"\\\\?\\usb#vid_1111&pid_2222#vid_3333&pid_4444", L"1111", L"2222"},
        {L"\\\\?\\USB#VID_ABCD&PID_12EF", L"", L""},
        {L"\\\\?\\root#image#0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}", L"", L""},
        {L"\\\\?\\usb#pid_12ef&vid_", L"", L"12ef"},
        {L"", L"", L""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Narrow(c.path));
        // Buffers left with an earlier device's IDs.
        wchar_t vendor[kIdChars] = L"9999";
        wchar_t product[kIdChars] = L"8888";

        GetVidPidForDevicePath(c.path.c_str(), vendor, product);

        EXPECT_EQ(std::wstring(vendor), c.vendor);
        EXPECT_EQ(std::wstring(product), c.product);

        // Each out-buffer may be left out.
        wchar_t only[kIdChars] = L"7777";
        GetVidPidForDevicePath(c.path.c_str(), nullptr, only);
        EXPECT_EQ(std::wstring(only), c.product);
        std::wmemcpy(only, L"7777", kIdChars);
        GetVidPidForDevicePath(c.path.c_str(), only, nullptr);
        EXPECT_EQ(std::wstring(only), c.vendor);
    }
}
