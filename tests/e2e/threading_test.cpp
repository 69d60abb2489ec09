// Messages and calls that reach the library from other threads: device events that come while
// an export waits inside the graph's Stop, the close of an unplugged camera, and graph exports the
// host calls from inside its FrameCallback.
#include <gtest/gtest.h>

#include <windows.h>
#include <dbt.h>
#include <objbase.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host_window.h"
#include "log_capture.h"
#include "uvccam_dll.h"
#include "vcam_fixture.h"
#include "watchdog.h"

namespace {

constexpr wchar_t kCloseLine[] = L"DeInitDShow....\r\n";

struct Heard {
    int32_t status;
    DWORD thread;
    bool insideExport; // the test was inside an export of its own when the status came
};
std::vector<Heard> g_heard;
bool g_insideExport = false;
// What the host does on hearing a status, after noting it.
std::function<void(int32_t)> g_onStatus;

void __cdecl RecordStatus(int32_t *status)
{
    g_heard.push_back({*status, GetCurrentThreadId(), g_insideExport});
    if (g_onStatus)
        g_onStatus(*status);
}

// Handles what other threads send this one until done is set, as a host does in a modal loop or
// a cross-apartment call: nothing posted is handled.
void HandleSentMessagesUntil(HANDLE done)
{
    while (MsgWaitForMultipleObjects(1, &done, FALSE, 10000, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// Runs work on a thread of its own, handling what other threads send this one meanwhile.
void RunHandlingSentMessages(const std::function<void()> &work)
{
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
        work();
        SetEvent(done);
    });
    HandleSentMessagesUntil(done);
    other.join();
    CloseHandle(done);
}

std::vector<int32_t> Statuses()
{
    std::vector<int32_t> statuses;
    for (const Heard &h : g_heard)
        statuses.push_back(h.status);
    return statuses;
}

std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

DWORD ThreadOf(HWND window) { return GetWindowThreadProcessId(window, nullptr); }

// Waits, without handling anything, until another thread has sent a message to this thread.
bool WaitForSentMessage()
{
    return MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_SENDMESSAGE) == WAIT_OBJECT_0;
}

class Threading : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_heard.clear();
        g_insideExport = false;
        ASSERT_EQ(UVCCAM_FN(dll, InitializeDShow)(window.Handle(), RecordStatus, IgnoreFrame), 0);
        ASSERT_TRUE(PumpUntil([&] { return (notification = LibraryNotificationWindow()) != nullptr; }));
    }
    void TearDown() override
    {
        g_onStatus = nullptr;
        UVCCAM_FN(dll, DeinitializeDevice)();
    }

    static void __cdecl IgnoreFrame(unsigned char *, int32_t *) {}

    int32_t Open(const VcamDevice &camera)
    {
        return UVCCAM_FN(dll, InitializeDevice)(Narrow(camera.path).c_str());
    }
    // The library made again with this still callback, and the camera opened and previewed.
    void PreviewWithStillCallback(const VcamDevice &camera, FrameCallback onStill)
    {
        ASSERT_EQ(UVCCAM_FN(dll, InitializeDShow)(window.Handle(), RecordStatus, onStill), 0);
        ASSERT_EQ(Open(camera), -1);
        ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
    }
    // No camera is open: a control read answers -2.
    bool Closed()
    {
        CameraControlInfo info = {};
        return UVCCAM_FN(dll, GetCameraControlProperty)(UVCCAM_CONTROL_BRIGHTNESS, &info) == -2;
    }

    UvccamDll dll;
    VcamDevices devices;
    HostWindow window;
    HWND notification = nullptr;
};

} // namespace

// The notification thread has a status in flight to the host window when the host calls an
// export that stops the graph; the virtual camera's Stop handles sent messages while it waits.
TEST_F(Threading, DeviceEventsDuringAnExportReachTheHostAfterItReturned)
{
    enum class Export { StopPreview, SetImageProperty, DeinitializeDevice };
    struct Case {
        const char *name;
        Export call;
        bool removal; // the open camera removed; else another camera arrives
        std::vector<int32_t> statuses;
        size_t closes; // device closes in the debugger output
    };
    const Case cases[] = {
        {"StopPreview, an arrival", Export::StopPreview, false,
         {UVCCAM_STATUS_PREVIEW_STOPPED, UVCCAM_STATUS_DEVICE_ARRIVED}, 0},
        {"StopPreview, the removal", Export::StopPreview, true,
         {UVCCAM_STATUS_PREVIEW_STOPPED, UVCCAM_STATUS_OPEN_DEVICE_REMOVED}, 1},
        {"SetImageProperty, an arrival", Export::SetImageProperty, false,
         {UVCCAM_STATUS_PREVIEW_STOPPED, UVCCAM_STATUS_PREVIEW_STARTED,
          UVCCAM_STATUS_DEVICE_ARRIVED},
         0},
        {"SetImageProperty, the removal", Export::SetImageProperty, true,
         {UVCCAM_STATUS_PREVIEW_STOPPED, UVCCAM_STATUS_PREVIEW_STARTED,
          UVCCAM_STATUS_OPEN_DEVICE_REMOVED},
         1},
        // The event's status was stored before it was sent, so the close stops the preview
        // without a word; the close is the host's own, and the removal finds nothing left to close.
        {"DeinitializeDevice, an arrival", Export::DeinitializeDevice, false,
         {UVCCAM_STATUS_DEVICE_ARRIVED}, 1},
        {"DeinitializeDevice, the removal", Export::DeinitializeDevice, true,
         {UVCCAM_STATUS_OPEN_DEVICE_REMOVED}, 1},
    };
    const DWORD notificationThread = ThreadOf(notification);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
        ASSERT_EQ(Open(camera), -1);
        ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
        ImageProperty format = {};
        ASSERT_EQ(UVCCAM_FN(dll, GetCurrentImageProperty)(0, &format), 0);
        g_heard.clear();
        LogCapture log;

        ASSERT_EQ(VcamHoldNextStop(camera.id, 3000), 0);
        // As the system sends it, from a thread of its own, to the library's window alone.
        const std::wstring eventPath =
            c.removal ? camera.path : std::wstring(L"\\\\?\\usb#vid_0000&pid_0000");
        std::thread system([&] {
            VcamSendDeviceChange(notification,
                                 c.removal ? DBT_DEVICEREMOVECOMPLETE : DBT_DEVICEARRIVAL,
                                 eventPath.c_str());
        });
        ASSERT_TRUE(WaitForSentMessage());
        g_insideExport = true;
        int32_t result = -99;
        if (c.call == Export::StopPreview)
            result = UVCCAM_FN(dll, StopPreview)();
        else if (c.call == Export::SetImageProperty)
            result = UVCCAM_FN(dll, SetImageProperty)(0, &format);
        else
            result = UVCCAM_FN(dll, DeinitializeDevice)();
        g_insideExport = false;
        EXPECT_EQ(result, 0);

        EXPECT_TRUE(PumpUntil([&] { return g_heard.size() >= c.statuses.size(); }));
        if (c.removal) {
            EXPECT_TRUE(PumpUntil([&] { return Closed(); }));
        }
        system.join(); // the event has been handled: what it left for this thread was posted
        ASSERT_TRUE(window.AwaitSentinel());

        EXPECT_EQ(Statuses(), c.statuses);
        for (const Heard &h : g_heard) {
            EXPECT_EQ(h.thread, GetCurrentThreadId());
            // Only the statuses the export itself sends (3 and 4) arrive inside it.
            const bool ownStatus = h.status == UVCCAM_STATUS_PREVIEW_STARTED ||
                                   h.status == UVCCAM_STATUS_PREVIEW_STOPPED;
            EXPECT_EQ(h.insideExport, ownStatus) << "status " << h.status;
        }
        EXPECT_EQ(log.Count(kCloseLine), c.closes);
        EXPECT_EQ(VcamFilterReleasesOnThread(camera.id, notificationThread), 0);
        EXPECT_TRUE(StillInTheApartment());
        UVCCAM_FN(dll, DeinitializeDevice)();
        EXPECT_TRUE(VcamLibrary::Instance().WaitForNoLiveObjects());
    }
}

// A thread that opened the camera without InitializeDShow has no window the close could go to:
// the camera counts as closed at once, and that thread's next call releases the graph.
TEST_F(Threading, ACameraOpenedOnAThreadWithoutAWindowIsReleasedByThatThreadsNextCall)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    const LONG objectsBefore = VcamLiveObjects();
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE unplugged = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD opener = 0;
    int32_t openResult = 0, answerAfter = 0;
    LONG releasesBeforeItsCall = -1, releasesAfterItsCall = -1;
    std::thread host([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        opener = GetCurrentThreadId();
        openResult = Open(camera);
        SetEvent(opened);
        WaitForSingleObject(unplugged, 10000);
        releasesBeforeItsCall = VcamFilterReleasesOnThread(camera.id, opener);
        answerAfter = UVCCAM_FN(dll, StopPreview)();
        releasesAfterItsCall = VcamFilterReleasesOnThread(camera.id, opener);
        CoUninitialize();
    });
    ASSERT_EQ(WaitForSingleObject(opened, 10000), WAIT_OBJECT_0);
    ASSERT_EQ(openResult, -1);
    devices.Unplug(camera);
    EXPECT_TRUE(PumpUntil([&] { return Closed(); }));
    // Marked closed, nothing released yet: the objects belong to the opener's thread.
    EXPECT_GT(VcamLiveObjects(), objectsBefore);
    SetEvent(unplugged);
    host.join();
    CloseHandle(opened);
    CloseHandle(unplugged);
    EXPECT_EQ(answerAfter, -2);
    EXPECT_GT(releasesAfterItsCall, releasesBeforeItsCall);
    EXPECT_EQ(VcamFilterReleasesOnThread(camera.id, ThreadOf(notification)), 0);
    EXPECT_TRUE(VcamLibrary::Instance().WaitForNoLiveObjects());
}

// Listing the cameras leaves the calling thread's apartment as it found it, whatever it was.
TEST_F(Threading, ListingTheCamerasLeavesTheApartmentAsItWas)
{
    devices.Add(VCAM_MODEL_SUPPORTED);
    struct Case {
        const char *name;
        DWORD enteredBefore; // COINIT_ flags, or ~0u for none
    };
    const Case cases[] = {
        {"a thread outside COM", ~0u},
        {"a thread in a single-threaded apartment", COINIT_APARTMENTTHREADED},
        {"a thread in the multithreaded apartment", COINIT_MULTITHREADED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int32_t counts[3] = {-1, -1, -1};
        HRESULT afterwards = E_FAIL;
        std::thread host([&] {
            if (c.enteredBefore != ~0u)
                CoInitializeEx(nullptr, c.enteredBefore);
            for (int32_t &count : counts) {
                if (DeviceListEntry *list = UVCCAM_FN(dll, GetAvailableDevices)(&count))
                    free(list);
            }
            if (c.enteredBefore != ~0u)
                CoUninitialize();
            // Out of COM again: the thread may enter the other kind of apartment.
            afterwards = CoInitializeEx(nullptr, c.enteredBefore == COINIT_MULTITHREADED
                                                     ? COINIT_APARTMENTTHREADED
                                                     : COINIT_MULTITHREADED);
            if (SUCCEEDED(afterwards))
                CoUninitialize();
        });
        host.join();
        for (int32_t count : counts)
            EXPECT_EQ(count, 1);
        EXPECT_EQ(afterwards, S_OK);
    }
}

namespace {
// What the FrameCallback does with the still: one export call, timed, on the streaming thread.
std::function<int32_t()> g_insideFrameCallback;
std::atomic<int> g_stills{0};
std::atomic<int32_t> g_answerInside{-99};
std::atomic<ULONGLONG> g_answerMs{0};
std::atomic<DWORD> g_frameThread{0};

void __cdecl CallInsideFrameCallback(unsigned char *, int32_t *)
{
    g_frameThread = GetCurrentThreadId();
    if (g_stills.load() == 0 && g_insideFrameCallback) {
        const ULONGLONG start = GetTickCount64();
        g_answerInside = g_insideFrameCallback();
        g_answerMs = GetTickCount64() - start;
    }
    ++g_stills;
}
} // namespace

namespace {
// A FrameCallback that works on the first still for a while, then reads a vendor control: a host
// that reads the camera's state for the still it got. On the library's delivery thread.
UvccamDll *g_callbackDll = nullptr;
std::atomic<bool> g_callbackBegan{false};
std::atomic<bool> g_callbackDone{false};
std::atomic<int32_t> g_getterAnswer{-99};
void __cdecl ReadVendorControlAfterAWhile(unsigned char *, int32_t *)
{
    if (g_callbackBegan.exchange(true))
        return;
    Sleep(300);
    uint8_t v[5] = {};
    g_getterAnswer = UVCCAM_FN(*g_callbackDll, GetBrightness)(&v[0], &v[1], &v[2], &v[3], &v[4]);
    g_callbackDone = true;
}

} // namespace

// The host's FrameCallback reads a control while the host's thread stops the graph that delivered
// the still: the stop never waits for the callback, and the callback's call waits for the stop.
TEST_F(Threading, ACallInsideTheFrameCallbackWhileTheHostStopsTheGraphWaitsForTheStop)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    g_callbackDll = &dll;
    ImageProperty format = {};
    struct Case {
        const char *name;
        std::function<int32_t()> stop;
        int32_t getterAnswer; // once the stop has returned
        bool stillOpen;
    };
    const Case cases[] = {
        {"StopPreview", [&] { return UVCCAM_FN(dll, StopPreview)(); }, 0, true},
        {"DeinitializeDevice", [&] { return UVCCAM_FN(dll, DeinitializeDevice)(); }, -2, false},
        {"SetImageProperty", [&] { return UVCCAM_FN(dll, SetImageProperty)(0, &format); }, 0,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(PreviewWithStillCallback(camera, ReadVendorControlAfterAWhile));
        ASSERT_EQ(UVCCAM_FN(dll, GetCurrentImageProperty)(0, &format), 0);
        g_callbackBegan = false;
        g_callbackDone = false;
        g_getterAnswer = -99;

        ASSERT_EQ(UVCCAM_FN(dll, CaptureStillFrame)(), 0);
        ASSERT_TRUE(PumpUntil([] { return g_callbackBegan.load(); }));
        PumpFor(50); // the user presses Stop while the host works on the still
        {
            Watchdog watchdog(c.name, 20000);
            EXPECT_EQ(c.stop(), 0);
            // A closed camera's FrameCallback has returned when the close does.
            if (!c.stillOpen) {
                EXPECT_TRUE(g_callbackDone.load());
            }
            EXPECT_TRUE(PumpUntil([] { return g_callbackDone.load(); }));
        }
        EXPECT_EQ(g_getterAnswer.load(), c.getterAnswer);
        UVCCAM_FN(dll, DeinitializeDevice)();
        EXPECT_TRUE(VcamLibrary::Instance().WaitForNoLiveObjects());
    }
}

// A status that another thread sends while work handed from the FrameCallback runs on this thread
// (here a thread of the host's, while the host handles sent messages inside the handed
// StopPreview's status callback) is delivered by the same drain, once that work has returned,
// with no further export.
TEST_F(Threading, AStatusThatComesWhileHandedWorkRunsIsDeliveredAfterIt)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_NO_FATAL_FAILURE(PreviewWithStillCallback(camera, CallInsideFrameCallback));
    g_heard.clear();
    g_stills = 0;
    g_insideFrameCallback = [&] { return UVCCAM_FN(dll, StopPreview)(); };
    g_onStatus = [&](int32_t status) {
        if (status != UVCCAM_STATUS_PREVIEW_STOPPED)
            return;
        g_onStatus = nullptr;
        RunHandlingSentMessages([&] {
            SendMessageW(window.Handle(), WM_COMMAND, UVCCAM_STATUS_COMMAND_ID,
                         UVCCAM_STATUS_OTHER_DEVICE_REMOVED);
        });
        EXPECT_TRUE(window.Commands().empty()) << "held until the handed work has returned";
    };

    ASSERT_EQ(UVCCAM_FN(dll, CaptureStillFrame)(), 0);
    EXPECT_TRUE(PumpUntil([] { return g_heard.size() >= 2; }));
    g_insideFrameCallback = nullptr;
    EXPECT_EQ(g_answerInside.load(), 0);
    EXPECT_EQ(Statuses(), (std::vector<int32_t>{UVCCAM_STATUS_PREVIEW_STOPPED,
                                                UVCCAM_STATUS_OTHER_DEVICE_REMOVED}));
    EXPECT_FALSE(g_heard.back().insideExport);
    EXPECT_EQ(window.Commands().size(), 1u);
}

// A status held while an export runs reaches each procedure of the window's chain once: the one
// the host put above the library's saw it as it came, and is not given it again.
TEST_F(Threading, AHeldStatusReachesAProcedureAboveTheLibrarysOnce)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_EQ(Open(camera), -1);
    ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
    WindowOverlay overlay(window.Handle());
    g_heard.clear();
    ASSERT_EQ(VcamHoldNextStop(camera.id, 3000), 0);
    std::thread system([&] {
        VcamSendDeviceChange(notification, DBT_DEVICEARRIVAL, L"\\\\?\\usb#vid_0000&pid_0000");
    });
    ASSERT_TRUE(WaitForSentMessage());
    EXPECT_EQ(UVCCAM_FN(dll, StopPreview)(), 0);
    system.join();
    ASSERT_TRUE(window.AwaitSentinel());

    EXPECT_EQ(Statuses(), (std::vector<int32_t>{UVCCAM_STATUS_PREVIEW_STOPPED,
                                                UVCCAM_STATUS_DEVICE_ARRIVED}));
    EXPECT_EQ(overlay.Statuses(), std::vector<LPARAM>{UVCCAM_STATUS_DEVICE_ARRIVED});
    ASSERT_EQ(window.Commands().size(), 1u);
    EXPECT_EQ(window.Commands()[0].lParam, UVCCAM_STATUS_DEVICE_ARRIVED);
}

// A StopPreview handed over from the FrameCallback belongs to the camera whose still it was: when
// the host closed that camera and opened it again before the handed work could run, it is dropped.
TEST_F(Threading, HandedWorkOfAClosedCameraNeverRunsOnTheNextOne)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_NO_FATAL_FAILURE(PreviewWithStillCallback(camera, CallInsideFrameCallback));
    g_stills = 0;
    g_insideFrameCallback = [&] { return UVCCAM_FN(dll, StopPreview)(); };
    ASSERT_EQ(UVCCAM_FN(dll, CaptureStillFrame)(), 0);
    // Without handling a message of this thread's: the handed work cannot run yet.
    const ULONGLONG deadline = GetTickCount64() + 5000;
    while (g_stills.load() == 0 && GetTickCount64() < deadline)
        SwitchToThread();
    ASSERT_GT(g_stills.load(), 0);
    g_insideFrameCallback = nullptr;
    EXPECT_EQ(g_answerInside.load(), 0);

    g_heard.clear();
    EXPECT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), 0);
    ASSERT_EQ(Open(camera), -1);
    ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
    ASSERT_TRUE(window.AwaitSentinel());

    EXPECT_EQ(Statuses(), (std::vector<int32_t>{UVCCAM_STATUS_PREVIEW_STOPPED,
                                                UVCCAM_STATUS_PREVIEW_STARTED}));
    EXPECT_EQ(UVCCAM_FN(dll, StopPreview)(), 0) << "the reopened camera still previews";
}

// The open camera is removed while its thread is inside an export; the close that follows comes
// while that thread handles sent messages alone (it holds the close behind the status it holds),
// and then the thread stops handling messages: the close is taken back, the camera counts as
// closed for every thread, and the thread releases the graph once it handles its messages again.
TEST_F(Threading, AHeldCloseOnAThreadThatStopsHandlingMessagesStillClosesTheCamera)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_EQ(Open(camera), -1);
    ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
    g_heard.clear();
    ASSERT_EQ(VcamHoldNextStop(camera.id, 3000), 0);
    HANDLE sent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread system([&] {
        VcamSendDeviceChange(notification, DBT_DEVICEREMOVECOMPLETE, camera.path.c_str());
        SetEvent(sent);
    });
    ASSERT_TRUE(WaitForSentMessage()); // the status is on its way
    EXPECT_EQ(UVCCAM_FN(dll, StopPreview)(), 0);
    // Sent messages only, until the notification thread is done with the removal.
    HandleSentMessagesUntil(sent);
    system.join();
    CloseHandle(sent);
    ASSERT_EQ(Statuses(), std::vector<int32_t>{UVCCAM_STATUS_PREVIEW_STOPPED});

    const LONG releasesBefore = VcamFilterReleasesOnThread(camera.id, GetCurrentThreadId());
    bool closedForOthers = false;
    std::thread other([&] {
        CameraControlInfo info = {};
        const ULONGLONG deadline = GetTickCount64() + 10000;
        while (!closedForOthers && GetTickCount64() < deadline) {
            closedForOthers =
                UVCCAM_FN(dll, GetCameraControlProperty)(UVCCAM_CONTROL_BRIGHTNESS, &info) == -2;
            Sleep(20);
        }
    });
    other.join(); // this thread handles nothing meanwhile
    EXPECT_TRUE(closedForOthers);
    EXPECT_EQ(VcamFilterReleasesOnThread(camera.id, GetCurrentThreadId()), releasesBefore);

    ASSERT_TRUE(window.AwaitSentinel());
    EXPECT_EQ(Statuses(), (std::vector<int32_t>{UVCCAM_STATUS_PREVIEW_STOPPED,
                                                UVCCAM_STATUS_OPEN_DEVICE_REMOVED}));
    EXPECT_GT(VcamFilterReleasesOnThread(camera.id, GetCurrentThreadId()), releasesBefore)
        << "the graph is released on the thread that opened it";
    EXPECT_EQ(VcamFilterReleasesOnThread(camera.id, ThreadOf(notification)), 0);
    EXPECT_TRUE(VcamLibrary::Instance().WaitForNoLiveObjects());
}

// Last in this program: one case ends the device notifications of the process for good.
TEST_F(Threading, GraphExportsCalledInsideTheFrameCallbackAnswerAtOnceAndRunAfterIt)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    const VcamDevice other = devices.Add(VCAM_MODEL_SUPPORTED);
    const std::string otherPath = Narrow(other.path);
    ImageProperty format = {};
    struct Case {
        const char *name;
        std::function<int32_t()> call;
        int32_t answer;
        std::vector<int32_t> statuses; // after the still, once the handed work has run
        bool stillOpen;
        bool stillPreviewing;
    };
    const Case cases[] = {
        {"StopPreview", [&] { return UVCCAM_FN(dll, StopPreview)(); }, 0,
         {UVCCAM_STATUS_PREVIEW_STOPPED}, true, false},
        {"DeinitializeDevice", [&] { return UVCCAM_FN(dll, DeinitializeDevice)(); }, 0,
         {UVCCAM_STATUS_PREVIEW_STOPPED}, false, false},
        {"SetImageProperty", [&] { return UVCCAM_FN(dll, SetImageProperty)(0, &format); }, 0,
         {UVCCAM_STATUS_PREVIEW_STOPPED, UVCCAM_STATUS_PREVIEW_STARTED}, true, true},
        {"SetImageProperty without a record",
         [&] { return UVCCAM_FN(dll, SetImageProperty)(0, nullptr); }, -1, {}, true, true},
        // Another open is refused at once while a camera is open: nothing to hand over.
        {"InitializeDevice of another camera",
         [&] { return UVCCAM_FN(dll, InitializeDevice)(otherPath.c_str()); }, -1, {}, true, true},
        {"DeinitializeDShow", [&] { return UVCCAM_FN(dll, DeinitializeDShow)(); }, 0, {}, true,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(PreviewWithStillCallback(camera, CallInsideFrameCallback));
        ASSERT_EQ(UVCCAM_FN(dll, GetCurrentImageProperty)(0, &format), 0);
        g_heard.clear();
        g_stills = 0;
        g_answerInside = -99;
        g_insideFrameCallback = c.call;

        ASSERT_EQ(UVCCAM_FN(dll, CaptureStillFrame)(), 0);
        ASSERT_TRUE(PumpUntil([] { return g_stills.load() > 0; }));
        EXPECT_EQ(g_answerInside.load(), c.answer);
        EXPECT_LT(g_answerMs.load(), 1000u);
        EXPECT_TRUE(PumpUntil([&] { return g_heard.size() >= c.statuses.size(); }));
        ASSERT_TRUE(window.AwaitSentinel()); // the handed work was posted when the callback ended
        g_insideFrameCallback = nullptr;
        EXPECT_EQ(Statuses(), c.statuses);
        for (const Heard &h : g_heard)
            EXPECT_EQ(h.thread, GetCurrentThreadId());
        EXPECT_EQ(Closed(), !c.stillOpen);

        // The camera works on from the host's thread: a second still, a stop and a close.
        if (!c.stillOpen) {
            ASSERT_EQ(Open(camera), -1);
        }
        if (!c.stillPreviewing) {
            ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
        }
        const int stills = g_stills.load();
        ASSERT_EQ(UVCCAM_FN(dll, CaptureStillFrame)(), 0);
        EXPECT_TRUE(PumpUntil([&] { return g_stills.load() > stills; }));
        EXPECT_EQ(UVCCAM_FN(dll, StopPreview)(), 0);
        EXPECT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), 0);
        EXPECT_TRUE(VcamLibrary::Instance().WaitForNoLiveObjects());
    }
}
