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
enum class Reaction { None, Close, StopPreview, CloseAndOpenAnother } g_reaction = Reaction::None;
std::string g_anotherPath; // the camera CloseAndOpenAnother opens
int32_t g_anotherOpen = 0;

void __cdecl RecordStatus(int32_t *status)
{
    g_heard.push_back({*status, GetCurrentThreadId()});
    if (*status != UVCCAM_STATUS_OPEN_DEVICE_REMOVED)
        return;
    if (g_reaction == Reaction::Close)
        UVCCAM_FN(*g_dll, DeinitializeDevice)();
    else if (g_reaction == Reaction::StopPreview)
        UVCCAM_FN(*g_dll, StopPreview)();
    else if (g_reaction == Reaction::CloseAndOpenAnother) {
        UVCCAM_FN(*g_dll, DeinitializeDevice)();
        g_anotherOpen = UVCCAM_FN(*g_dll, InitializeDevice)(g_anotherPath.c_str());
    }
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

// The library's hidden window for device events exists in this process: the thread that the
// library starts when it loads has come up, and the virtual camera's events can reach it.
bool NotificationWindowUp() { return LibraryNotificationWindow() != nullptr; }

DWORD NotificationThread() { return GetWindowThreadProcessId(LibraryNotificationWindow(), nullptr); }

class DeviceNotification : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_heard.clear();
        g_dll = &dll;
        g_reaction = Reaction::None;
        ASSERT_EQ(UVCCAM_FN(dll, InitializeDShow)(window.Handle(), RecordStatus, IgnoreFrame), 0);
        ASSERT_TRUE(PumpUntil(NotificationWindowUp));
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
    devices.Unplug(camera); // returns once the library's window has handled the removal
    ASSERT_TRUE(WaitForStatuses(2));
    ASSERT_TRUE(window.AwaitSentinel());
    // Status 4 arrives inside the status-2 callback, and the library leaves the close to the host.
    EXPECT_EQ(Statuses(), (std::vector<int32_t>{UVCCAM_STATUS_OPEN_DEVICE_REMOVED,
                                                UVCCAM_STATUS_PREVIEW_STOPPED}));
    EXPECT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), 0);
}

TEST_F(DeviceNotification, ACameraTheHostOpensInsideTheCallbackStaysOpen)
{
    const VcamDevice unplugged = devices.Add(VCAM_MODEL_SUPPORTED);
    const VcamDevice next = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_EQ(Open(unplugged), -1);
    g_heard.clear();
    g_anotherPath = Narrow(next.path);
    g_anotherOpen = 0;
    g_reaction = Reaction::CloseAndOpenAnother;
    devices.Unplug(unplugged); // returns once the library's window has handled the removal
    ASSERT_TRUE(WaitForStatuses(1));
    ASSERT_TRUE(window.AwaitSentinel());
    EXPECT_EQ(g_anotherOpen, -1);
    // The removal belongs to the camera that was unplugged: the new one previews, and its stop
    // is reported.
    g_reaction = Reaction::None;
    EXPECT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
    EXPECT_TRUE(PumpUntil([&] { return next.FramesDelivered(VCAM_PIN_CAPTURE) > 0; }));
    EXPECT_EQ(UVCCAM_FN(dll, StopPreview)(), 0);
    EXPECT_EQ(Statuses(), (std::vector<int32_t>{UVCCAM_STATUS_OPEN_DEVICE_REMOVED,
                                                UVCCAM_STATUS_PREVIEW_STARTED,
                                                UVCCAM_STATUS_PREVIEW_STOPPED}));
}

TEST_F(DeviceNotification, AClosedPreviewThatAnArrivalInterruptedLeavesNoPreviewBehind)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_EQ(Open(camera), -1);
    ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
    const VcamDevice arriving = devices.PlugIn(VCAM_MODEL_OTHER_VENDOR);
    ASSERT_TRUE(PumpUntil([&] { return Statuses().back() == UVCCAM_STATUS_DEVICE_ARRIVED; }));
    EXPECT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), 0);
    // The stream stopped with the close.
    const LONG frames = camera.FramesDelivered(VCAM_PIN_CAPTURE);
    PumpFor(200);
    EXPECT_EQ(camera.FramesDelivered(VCAM_PIN_CAPTURE), frames);

    // The next camera has no preview running until it starts one.
    ASSERT_EQ(Open(camera), -1);
    g_heard.clear();
    EXPECT_EQ(UVCCAM_FN(dll, StopPreview)(), -4);
    EXPECT_TRUE(g_heard.empty());
    devices.Unplug(arriving);
}

namespace {
// A procedure above the library's that answers every message it does not know itself.
WNDPROC g_belowSwallower = nullptr;
LRESULT CALLBACK Swallower(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        return CallWindowProcW(g_belowSwallower, window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}
} // namespace

TEST_F(DeviceNotification, AHostProcedureThatSwallowsTheCloseDoesNotKeepTheUnpluggedCameraOpen)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_EQ(Open(camera), -1);
    g_belowSwallower = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        window.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Swallower)));
    g_heard.clear();
    LogCapture log;
    devices.Unplug(camera);
    ASSERT_TRUE(WaitForStatuses(1));
    EXPECT_EQ(Statuses(), std::vector<int32_t>{UVCCAM_STATUS_OPEN_DEVICE_REMOVED});
    EXPECT_TRUE(PumpUntil([&] { return UVCCAM_FN(dll, StopPreview)() == -2; }));
    // Closed by the library's own window on this thread, never on the notification thread.
    EXPECT_EQ(log.Count(L"DeInitDShow....\r\n"), 1u);
    EXPECT_EQ(VcamFilterReleasesOnThread(camera.id, NotificationThread()), 0);
    EXPECT_TRUE(StillInTheApartment());
    SetWindowLongPtrW(window.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_belowSwallower));
    EXPECT_TRUE(VcamLibrary::Instance().WaitForNoLiveObjects());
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
    ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
    LogCapture log;
    devices.Unplug(camera);
    EXPECT_TRUE(PumpUntil([&] { return UVCCAM_FN(dll, StopPreview)() == -2; }));
    EXPECT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), -2);
    // The library's own window on this thread took the close.
    EXPECT_EQ(log.Count(L"DeInitDShow....\r\n"), 1u);
    EXPECT_EQ(VcamFilterReleasesOnThread(camera.id, NotificationThread()), 0);
    EXPECT_TRUE(StillInTheApartment());
    ASSERT_EQ(UVCCAM_FN(dll, InitializeDShow)(window.Handle(), RecordStatus, IgnoreFrame), 0);
    EXPECT_TRUE(VcamLibrary::Instance().WaitForNoLiveObjects());
}

// Last: DeinitializeDShow ends the notifications for the rest of the process.
TEST_F(DeviceNotification, AfterDeinitializeDShowNothingIsReported)
{
    ASSERT_EQ(UVCCAM_FN(dll, DeinitializeDShow)(), 0);
    ASSERT_EQ(UVCCAM_FN(dll, InitializeDShow)(window.Handle(), RecordStatus, IgnoreFrame), 0);
    // Both return once every window of the process has handled the event.
    const VcamDevice camera = devices.PlugIn(VCAM_MODEL_SUPPORTED);
    devices.Unplug(camera);
    ASSERT_TRUE(window.AwaitSentinel());
    EXPECT_TRUE(g_heard.empty());
}
