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

namespace {

constexpr wchar_t kCloseLine[] = L"DeInitDShow....\r\n";

struct Heard {
    int32_t status;
    DWORD thread;
    bool insideExport; // the test was inside an export of its own when the status came
};
std::vector<Heard> g_heard;
bool g_insideExport = false;

void __cdecl RecordStatus(int32_t *status)
{
    g_heard.push_back({*status, GetCurrentThreadId(), g_insideExport});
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
    void TearDown() override { UVCCAM_FN(dll, DeinitializeDevice)(); }

    static void __cdecl IgnoreFrame(unsigned char *, int32_t *) {}

    int32_t Open(const VcamDevice &camera)
    {
        return UVCCAM_FN(dll, InitializeDevice)(Narrow(camera.path).c_str());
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
        PumpFor(100);
        system.join();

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
        ASSERT_EQ(UVCCAM_FN(dll, InitializeDShow)(window.Handle(), RecordStatus,
                                                  CallInsideFrameCallback),
                  0);
        ASSERT_EQ(Open(camera), -1);
        ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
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
        PumpFor(200);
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
