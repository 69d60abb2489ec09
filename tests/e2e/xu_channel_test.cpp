// The extension-unit channel as the device open and close leave it, seen from the host: which
// devices get a channel, and what the vendor controls answer without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <functional>
#include <thread>

#include "uvccam_ids.h"
#include "xu_host.h"

// Must come before the include, whose case table expands it. Each control becomes its name as a
// string plus a null address, so CallCase has to look the address up by name in the loaded
// library.
#define XU_EXPORT(name) #name, nullptr
#include "xu_wire_cases.h"

namespace {

// The IDs and the instance go in exactly as given, without changing their case, so the caller
// decides which case the library gets to see.
std::wstring SupportedPath(const std::wstring &vendor, const std::wstring &product,
                           const std::wstring &instance)
{
    return L"\\\\?\\usb#vid_" + vendor + L"&pid_" + product + L"&mi_00#" + instance +
           L"#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t &c : text)
        c = static_cast<wchar_t>(towlower(c));
    return text;
}

std::wstring Upper(std::wstring text)
{
    for (wchar_t &c : text)
        c = static_cast<wchar_t>(towupper(c));
    return text;
}

// Every vendor control that goes through the command buffer, called with valid outputs.
int32_t CallCase(const XuWireCase &c, uint32_t *outputs, int nullAt = -1)
{
    void *address = Host().Export(c.name);
    return c.setter ? CallXuSetter(c, address) : CallXuGetter(c, address, outputs, nullAt);
}

} // namespace

TEST(XuChannelFromTheHost, WithoutAnOpenDeviceNothingIsSent)
{
    XuHost &host = Host();
    host.Close();
    // Cleared after the close, so the count of zero at the end covers just the calls made by this
    // test.
    VcamWireLogClear(host.camera.id);
    for (const XuWireCase &c : XuWireCases()) {
        SCOPED_TRACE(c.name);
        uint32_t outputs[5] = {};
        EXPECT_EQ(CallCase(c, outputs), -2);
        // A null output gives -1 even with no device open, where valid outputs give -2, so the
        // argument check has to come before the open check. A getter with five outputs is tried
        // with nullAt 0 to 4; setters skip the loop.
        for (int nullAt = 0; !c.setter && nullAt < c.outputCount; ++nullAt)
            EXPECT_EQ(CallCase(c, outputs, nullAt), -1) << "null output " << nullAt;
    }
    FirmwareVersion record = {};
    EXPECT_EQ(UVCCAM_FN(host.dll, GetFirmwareVersion)(&record), -2);
    EXPECT_EQ(UVCCAM_FN(host.dll, GetFirmwareVersion)(nullptr), -1);
    wchar_t text[UVCCAM_UNIQUE_ID_BUFFER] = {};
    EXPECT_EQ(UVCCAM_FN(host.dll, GetUniqueID)(text), -2);
    EXPECT_EQ(UVCCAM_FN(host.dll, GetUniqueID)(nullptr), -1);
    EXPECT_EQ(VcamWireLogCount(host.camera.id), 0);
}

TEST(XuChannelFromTheHost, ModelsWhoseChannelStaysClosedAnswerMinus1)
{
    XuHost &host = Host();
    // The supported camera first: the library keeps its vendor node's index, which names another
    // node on the model without a vendor node; the channel must not open there.
    host.OpenCamera();
    host.Close();
    const int models[] = {VCAM_MODEL_NO_XU_NODE, VCAM_MODEL_XU_NO_NODE_INSTANCE,
                          VCAM_MODEL_XU_NO_KSCONTROL};
    // Gives each model a path of its own, ending in 0000, 0001 and 0002 before the interface
    // class, so no two devices added here share one.
    int instance = 0;
    for (int model : models) {
        SCOPED_TRACE(model);
        // The path carries the supported IDs for all three models, so what keeps the channel
        // closed is the model and not the IDs.
        const VcamDevice device = host.devices.Add(
            model, SupportedPath(Lower(UVCCAM_VENDOR_ID_TEXT), Lower(UVCCAM_PRODUCT_ID_TEXT),
                                 L"8&2c3d4e5f&0&000" + std::to_wstring(instance++)));
        // The topology walk itself succeeds, so the open reports success.
        ASSERT_EQ(host.Open(device), -1) << Narrow(host.lastOpenLog);

        for (const XuWireCase &c : XuWireCases()) {
            SCOPED_TRACE(c.name);
            // A fresh capture for each control, so a line logged by the previous one cannot
            // satisfy the searches below.
            LogCapture log;
            uint32_t outputs[5] = {};
            EXPECT_EQ(CallCase(c, outputs), -1);
            const std::vector<std::wstring> lines = log.Lines();
            const auto invalid = std::find(lines.begin(), lines.end(),
                                           L"SetVideoControlTRV :: g_pKsControl is invalid 0\n");
            ASSERT_NE(invalid, lines.end());
            if (c.failed != nullptr) {
                // The search starts at the channel's line and not at the beginning, so a failure
                // line logged before it does not count. Cases whose failed is null have no such
                // line to look for.
                EXPECT_NE(std::find(invalid, lines.end(), c.failed), lines.end())
                    << "the failure line follows the channel's";
            }
        }
        LogCapture log;
        FirmwareVersion record = {};
        EXPECT_EQ(UVCCAM_FN(host.dll, GetFirmwareVersion)(&record), -1);
        EXPECT_EQ(log.Count(L"ReadFirmwareVersion:: g_pKsControl is NULL\n"), 1u);
        // Filled beforehand, so the comparison after the call shows that a failed read leaves the
        // caller's buffer as it was.
        wchar_t text[UVCCAM_UNIQUE_ID_BUFFER] = L"untouched";
        EXPECT_EQ(UVCCAM_FN(host.dll, GetUniqueID)(text), -1);
        EXPECT_EQ(std::wstring(text), L"untouched");
        EXPECT_EQ(VcamWireLogCount(device.id), 0);

        // Closed before the device is removed, so the next model starts from a closed library.
        host.Close();
        VcamRemoveDevice(device.id);
    }
}

TEST(XuChannelFromTheHost, TheChannelFindsItsDeviceWhateverThePathsCase)
{
    XuHost &host = Host();
    host.Close();
    const std::wstring vendor = Lower(UVCCAM_VENDOR_ID_TEXT);
    const std::wstring product = Lower(UVCCAM_PRODUCT_ID_TEXT);
    const std::wstring lower = SupportedPath(vendor, product, L"9&1a1a1a1a&0&0000");
    // The device list finds the IDs after lower-case markers only; all else may be in capitals.
    const std::wstring mixed = L"\\\\?\\USB#vid_" + Upper(vendor) + L"&pid_" + Upper(product) +
                               L"&MI_00#9&2B2B2B2B&0&0000#{65E8773D-8F56-11D0-A3B9-00A0C9223196}\\Global";
    // Pads the path with z to exactly 300 characters. The subtraction is unsigned, so lower must
    // stay shorter than 300.
    const std::wstring longPath = lower + std::wstring(300 - lower.size(), L'z');
    struct Case {
        const char *name;
        std::wstring path;
    };
    for (const Case &c : {Case{"lower case", lower}, Case{"mixed case", mixed},
                          Case{"over 259 characters", longPath}}) {
        SCOPED_TRACE(c.name);
        const VcamDevice device = host.devices.Add(VCAM_MODEL_SUPPORTED, c.path);
        ASSERT_EQ(host.Open(device), -1);
        // The fixed camera's log is emptied so that its count of zero below proves the request did
        // not reach that camera instead of the device just opened.
        VcamWireLogClear(host.camera.id);

        uint8_t mode = 0xEE;
        EXPECT_EQ(UVCCAM_FN(host.dll, GetOrlaCamSceneMode)(&mode), 0);
        // One control call makes two transfers, a SET followed by a GET.
        EXPECT_EQ(VcamWireLogCount(device.id), 2) << "the request went to this device";
        EXPECT_EQ(VcamWireLogCount(host.camera.id), 0);

        host.Close();
        VcamRemoveDevice(device.id);
    }
}

TEST(XuChannelFromTheHost, UnpluggingTheCameraDuringTransactionsClosesTheChannelSafely)
{
    XuHost &host = Host();
    host.OpenCamera();
    // A copy, since host.camera is replaced at the end of the test while the lambdas and the
    // unplug still need the original device.
    const VcamDevice camera = host.camera;
    VcamWireLogClear(camera.id);
    std::atomic<bool> stop{false};
    std::atomic<int> closedSeen{0};
    // The workers only count what goes wrong, and the test thread checks the total once they have
    // all been joined.
    std::atomic<int> unexpected{0};
    const UvccamDll &dll = host.dll;
    // Three host threads keep the channel busy while the removal closes the library on the
    // window's thread; once a thread has seen the library closed, it must stay closed.
    const std::vector<std::function<int32_t()>> calls = {
        [&] {
            uint8_t mode = 0;
            return UVCCAM_FN(dll, GetOrlaCamSceneMode)(&mode);
        },
        [&] { return UVCCAM_FN(dll, SetBrightness)(100); },
        [&] {
            wchar_t id[UVCCAM_UNIQUE_ID_BUFFER];
            return UVCCAM_FN(dll, GetUniqueID)(id);
        },
    };
    std::vector<std::thread> workers;
    for (const auto &call : calls)
        workers.emplace_back([&, call] {
            // Local to each worker: one thread may see the library closed while another is still
            // finishing a call that began earlier.
            bool closed = false;
            while (!stop) {
                const int32_t result = call();
                // While the camera is going away a call may succeed with 0, fail with -1 or find
                // the library closed with -2. Anything else counts as unexpected.
                if (result != 0 && result != -1 && result != -2)
                    ++unexpected;
                if (closed && result != -2)
                    ++unexpected;
                // Counts each worker once, on its first -2, so closedSeen ends at three however
                // many more calls the worker makes.
                if (result == -2 && !closed) {
                    closed = true;
                    ++closedSeen;
                }
            }
        });
    // Waits for more than 100 transfers, so that the unplug lands in running traffic. The result
    // is kept and checked later: a fatal assertion here would return with joinable threads, and
    // destroying those ends the process.
    const bool busy = PumpUntil([&] { return VcamWireLogCount(camera.id) > 100; });

    host.devices.Unplug(camera);
    // Keeps pumping messages while it waits, because the window's thread has to handle the removal
    // before the workers can see -2.
    const bool closedForAll =
        PumpUntil([&] { return closedSeen == static_cast<int>(calls.size()); }, 10000);
    // Set only after the wait, so the workers go on calling through the whole close. It also ends
    // them when the wait times out.
    stop = true;
    for (std::thread &worker : workers)
        worker.join();

    EXPECT_TRUE(busy);
    EXPECT_TRUE(closedForAll);
    EXPECT_EQ(unexpected, 0);
    // Checked after the joins, when no worker can still be inside a call that holds the node.
    EXPECT_TRUE(VcamLibrary::Instance().WaitForNoLiveObjects()) << "the node instance was kept";
    host.camera = host.devices.Add(VCAM_MODEL_SUPPORTED); // for the tests that follow
}
