// Arrival and removal of cameras as the host hears them, and the close of an unplugged camera.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_window.h"
#include "log_capture.h"
#include "uvccam_dll.h"
#include "uvccam_ids.h"
#include "vcam_fixture.h"

namespace {

struct Heard {
    int32_t status;
    DWORD thread;
};
std::vector<Heard> g_heard;
UvccamDll *g_dll = nullptr;
enum class Reaction { None, Close, StopPreview } g_reaction = Reaction::None;

void __cdecl RecordStatus(int32_t *status)
{
    g_heard.push_back({*status, GetCurrentThreadId()});
    if (*status != UVCCAM_STATUS_OPEN_DEVICE_REMOVED)
        return;
    if (g_reaction == Reaction::Close)
        UVCCAM_FN(*g_dll, DeinitializeDevice)();
    else if (g_reaction == Reaction::StopPreview)
        UVCCAM_FN(*g_dll, StopPreview)();
}
void __cdecl IgnoreFrame(unsigned char *, int32_t *) {}

std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

std::vector<int32_t> Statuses()
{
    std::vector<int32_t> statuses;
    for (const Heard &h : g_heard)
        statuses.push_back(h.status);
    return statuses;
}

class DeviceNotification : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_heard.clear();
        g_dll = &dll;
        g_reaction = Reaction::None;
        ASSERT_EQ(UVCCAM_FN(dll, InitializeDShow)(window.Handle(), RecordStatus, IgnoreFrame), 0);
    }
    void TearDown() override
    {
        g_reaction = Reaction::None;
        UVCCAM_FN(dll, DeinitializeDevice)();
    }

    int32_t Open(const VcamDevice &camera)
    {
        return UVCCAM_FN(dll, InitializeDevice)(Narrow(camera.path).c_str());
    }
    // The library's answers once the notification thread has done its work.
    bool WaitForStatuses(size_t count)
    {
        return PumpUntil([&] { return g_heard.size() >= count; });
    }

    UvccamDll dll;
    VcamDevices devices;
    HostWindow window;
};

} // namespace

TEST_F(DeviceNotification, AnyArrivingCaptureDeviceIsReported)
{
    LogCapture log;
    const VcamDevice other = devices.PlugIn(VCAM_MODEL_OTHER_VENDOR);
    ASSERT_TRUE(WaitForStatuses(1));
    EXPECT_EQ(Statuses(), std::vector<int32_t>{UVCCAM_STATUS_DEVICE_ARRIVED});
    EXPECT_EQ(g_heard[0].thread, GetCurrentThreadId()); // on the host window's thread
    EXPECT_TRUE(log.Contains(L"DBT_DEVICEARRIVAL dbcc_name=" + other.path + L"\r\n"));
}

TEST_F(DeviceNotification, UnpluggingAnotherDeviceKeepsThePreviewRunningAndSilencesStatus4)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    const VcamDevice other = devices.Add(VCAM_MODEL_OTHER_VENDOR);
    ASSERT_EQ(Open(camera), -1);
    ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
    g_heard.clear();

    devices.Unplug(other);
    ASSERT_TRUE(WaitForStatuses(1));
    EXPECT_EQ(Statuses(), std::vector<int32_t>{UVCCAM_STATUS_OTHER_DEVICE_REMOVED});
    const LONG frames = camera.FramesDelivered(VCAM_PIN_CAPTURE);
    EXPECT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) > frames + 2; }));

    // The host has heard of a removal, so stopping is not reported again.
    EXPECT_EQ(UVCCAM_FN(dll, StopPreview)(), 0);
    EXPECT_EQ(Statuses(), std::vector<int32_t>{UVCCAM_STATUS_OTHER_DEVICE_REMOVED});
    EXPECT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), 0);
}

TEST_F(DeviceNotification, UnpluggingTheOpenCameraReportsItAndClosesTheLibrary)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    const LONG objectsBefore = VcamLiveObjects();
    ASSERT_EQ(Open(camera), -1);
    ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
    g_heard.clear();

    devices.Unplug(camera);
    ASSERT_TRUE(WaitForStatuses(1));
    EXPECT_TRUE(PumpUntil([&] { return UVCCAM_FN(dll, StopPreview)() == -2; }));
    EXPECT_EQ(Statuses(), std::vector<int32_t>{UVCCAM_STATUS_OPEN_DEVICE_REMOVED}); // no 4
    EXPECT_EQ(g_heard[0].thread, GetCurrentThreadId());
    EXPECT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), -2);
    EXPECT_EQ(VcamLiveObjects(), objectsBefore);
}

TEST_F(DeviceNotification, AHostThatClosesInsideTheCallbackLeavesNothingToClose)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_EQ(Open(camera), -1);
    g_heard.clear();
    g_reaction = Reaction::Close;
    devices.Unplug(camera);
    ASSERT_TRUE(WaitForStatuses(1));
    EXPECT_TRUE(PumpUntil([&] { return UVCCAM_FN(dll, DeinitializeDevice)() == -2; }));
    EXPECT_EQ(Statuses(), std::vector<int32_t>{UVCCAM_STATUS_OPEN_DEVICE_REMOVED});
}

TEST_F(DeviceNotification, AHostThatStopsThePreviewInsideTheCallbackKeepsTheDeviceOpen)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_EQ(Open(camera), -1);
    ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
    g_heard.clear();
    g_reaction = Reaction::StopPreview;
    devices.Unplug(camera);
    ASSERT_TRUE(WaitForStatuses(2));
    PumpFor(100);
    // Status 4 arrives inside the status-2 callback, and the library leaves the close to the host.
    EXPECT_EQ(Statuses(), (std::vector<int32_t>{UVCCAM_STATUS_OPEN_DEVICE_REMOVED,
                                                UVCCAM_STATUS_PREVIEW_STOPPED}));
    EXPECT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), 0);
}

TEST_F(DeviceNotification, AnOpenCameraWithAPathLongerThan259CharactersIsRecognisedOnRemoval)
{
    // The kept path is cut at 259 characters; the removal event's name is cut the same way, so
    // the unplugged camera is still recognised as the open one and closed.
    const VcamDevice camera = devices.Add(
        VCAM_MODEL_SUPPORTED,
        L"\\\\?\\usb#vid_" + std::wstring(UVCCAM_VENDOR_ID_TEXT) + L"&pid_" +
            UVCCAM_PRODUCT_ID_TEXT + L"&mi_00#" + std::wstring(280, L'b') +
            L"#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global");
    ASSERT_GT(camera.path.size(), 259u);
    ASSERT_EQ(Open(camera), -1);
    g_heard.clear();
    devices.Unplug(camera);
    ASSERT_TRUE(WaitForStatuses(1));
    EXPECT_EQ(Statuses(), std::vector<int32_t>{UVCCAM_STATUS_OPEN_DEVICE_REMOVED});
    EXPECT_TRUE(PumpUntil([&] { return UVCCAM_FN(dll, DeinitializeDevice)() == -2; }));
}

TEST_F(DeviceNotification, AHostWindowTheLibraryCouldNotSubclassStillSeesTheUnpluggedCameraClosed)
{
    // The desktop belongs to another process: the library keeps it as the host window, but its
    // own procedure never runs there, so the close cannot go through that window.
    ASSERT_EQ(UVCCAM_FN(dll, InitializeDShow)(GetDesktopWindow(), RecordStatus, IgnoreFrame), -1);
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_EQ(Open(camera), -1);
    devices.Unplug(camera);
    EXPECT_TRUE(PumpUntil([&] { return UVCCAM_FN(dll, StopPreview)() == -2; }));
    EXPECT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), -2);
}

// Last: DeinitializeDShow ends the notifications for the rest of the process.
TEST_F(DeviceNotification, AfterDeinitializeDShowNothingIsReported)
{
    ASSERT_EQ(UVCCAM_FN(dll, DeinitializeDShow)(), 0);
    ASSERT_EQ(UVCCAM_FN(dll, InitializeDShow)(window.Handle(), RecordStatus, IgnoreFrame), 0);
    const VcamDevice camera = devices.PlugIn(VCAM_MODEL_SUPPORTED);
    devices.Unplug(camera);
    PumpFor(300);
    EXPECT_TRUE(g_heard.empty());
}
