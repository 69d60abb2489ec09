// The hidden notification window's procedure on crafted device-change events: which status the
// host window hears, when the open camera is closed, and which events are passed over.
#include <gtest/gtest.h>

#include <windows.h>

#include <dbt.h>
#include <dshow.h>
#include <ks.h>
#include <ksmedia.h>

#include <cstddef>
#include <cstring>
#include <cwctype>
#include <string>
#include <thread>
#include <vector>

#include "camera.h"
#include "device_lifecycle.h"
#include "device_notifications.h"
#include "graph_objects.h"
#include "host_window.h"
#include "library_state.h"
#include "log_capture.h"
#include "notification_window.h"
#include "removal_close.h"
#include "stream_fakes.h"
#include "uvccam.h"

namespace {

constexpr wchar_t kClassName[] = L"uvccamTestNotificationWindow";
constexpr DWORD kLastError = ERROR_NOT_FOUND; // what the thread's last error holds at the event
constexpr wchar_t kCloseLine[] = L"DeInitDShow....\r\n";

// The open camera as the system names its capture interface, and other interfaces.
const std::wstring kCamera = L"\\\\?\\usb#vid_2bd9&pid_0011&mi_00#7&2c1e4f5a&0&0000"
                             L"#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
// The same device's capture interface under another reference string.
const std::wstring kCameraOtherInterface = L"\\\\?\\usb#vid_2bd9&pid_0011&mi_00#7&2c1e4f5a&0&0000"
                                           L"#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\still";
const std::wstring kOtherVendor = L"\\\\?\\USB#VID_046D&PID_0825&MI_00#6&1B7A3C2D&0&0000"
                                  L"#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
// Longer than the 259 characters every copy of a path keeps.
const std::wstring kLongCamera = L"\\\\?\\usb#vid_2bd9&pid_0011&mi_00#" + std::wstring(280, L'b') +
                                 L"#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";

std::wstring Capitals(std::wstring text)
{
    for (wchar_t &c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

std::wstring Cut(const std::wstring &path) { return path.substr(0, kPathChars - 1); }

std::wstring WithCharacter(std::wstring path, size_t index, wchar_t c)
{
    path[index] = c;
    return path;
}

std::wstring HeaderLine(DWORD lastError)
{
    return L"\r\n g_pdbh->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE GetLastError() = " +
           std::to_wstring(lastError) + L"\r\n";
}

// The second parameter of a WM_DEVICECHANGE, laid out as the system delivers it.
enum class Payload { None, Interface, Handle, Volume };

class Event {
public:
    explicit Event(Payload payload, const std::wstring &name = L"")
    {
        switch (payload) {
        case Payload::None:
            break;
        case Payload::Interface: {
            // The name runs on past the structure's one-character array.
            const size_t size = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) +
                                (name.size() + 1) * sizeof(wchar_t);
            bytes_.assign(size < sizeof(DEV_BROADCAST_DEVICEINTERFACE_W)
                              ? sizeof(DEV_BROADCAST_DEVICEINTERFACE_W)
                              : size,
                          0);
            auto *event = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W *>(bytes_.data());
            event->dbcc_size = static_cast<DWORD>(size);
            event->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
            event->dbcc_classguid = KSCATEGORY_CAPTURE;
            std::memcpy(event->dbcc_name, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
            break;
        }
        case Payload::Handle: {
            // Zeroed past the header: read as an interface event, its name would be empty.
            bytes_.assign(sizeof(DEV_BROADCAST_HANDLE), 0);
            auto *event = reinterpret_cast<DEV_BROADCAST_HANDLE *>(bytes_.data());
            event->dbch_size = sizeof(DEV_BROADCAST_HANDLE);
            event->dbch_devicetype = DBT_DEVTYP_HANDLE;
            break;
        }
        case Payload::Volume: {
            bytes_.assign(sizeof(DEV_BROADCAST_VOLUME) + sizeof(wchar_t), 0);
            auto *event = reinterpret_cast<DEV_BROADCAST_VOLUME *>(bytes_.data());
            event->dbcv_size = sizeof(DEV_BROADCAST_VOLUME);
            event->dbcv_devicetype = DBT_DEVTYP_VOLUME;
            event->dbcv_unitmask = 1u << 4; // E:
            break;
        }
        }
    }
    LPARAM Param() const { return bytes_.empty() ? 0 : reinterpret_cast<LPARAM>(bytes_.data()); }

private:
    std::vector<BYTE> bytes_;
};

// The host's status callback: what it heard and on which thread, and what it does on hearing
// that the open camera left.
enum class Reaction { None, Close, StopPreview };
std::vector<int32_t> g_heard;
std::vector<DWORD> g_heardOn;
Reaction g_reaction = Reaction::None;

void __cdecl RecordStatus(int32_t *status)
{
    g_heard.push_back(*status);
    g_heardOn.push_back(GetCurrentThreadId());
    if (*status != UVCCAM_STATUS_OPEN_DEVICE_REMOVED)
        return;
    if (g_reaction == Reaction::Close)
        DeinitializeDevice();
    else if (g_reaction == Reaction::StopPreview)
        StopPreview();
}
void __cdecl IgnoreFrame(unsigned char *, int32_t *) {}

const wchar_t *NotificationClass()
{
    // The class takes the library's module; linked statically, that is this program.
    static const ATOM atom = [] {
        const HINSTANCE module = g_hModule;
        g_hModule = GetModuleHandleW(nullptr);
        const ATOM registered = RegisterNotificationWindowClass(kClassName);
        g_hModule = module;
        return registered;
    }();
    EXPECT_NE(atom, 0);
    return kClassName;
}

enum class Host {
    Plain,      // a window the library never subclassed: status messages reach it alone
    Subclassed, // InitializeDShow ran on it: status messages reach the callback, then the host
};

// The library as a host left it: the path kept from the camera opened last (empty: none yet),
// whether that camera is still open, the host window, and a registered window of the
// notification class on this thread. Everything the scene changes is put back when it ends.
class Scene {
public:
    Scene(const std::wstring &kept, bool open, Host hostKind)
        : savedHost_(g_hHostWnd.load()),
          savedCallback_(g_pfnDeviceStatusCallback.load()), savedStatus_(g_iDeviceStatus.load()),
          savedOpen_(DefaultCamera().bDeviceOpen.load()), savedRemoved_(DefaultCamera().bDeviceRemoved.load())
    {
        std::wmemcpy(savedPath_, DefaultCamera().szDevicePath, kPathChars);
        // As the library's load does.
        SetRemovalCloseRoutine(DeInitDShow);
        SetRemovalMarkClosedRoutine(MarkDeviceClosed);
        g_heard.clear();
        g_heardOn.clear();
        g_reaction = Reaction::None;

        // The open keeps the path cut as every copy is, and leaves the apartment its device walk
        // entered to the close.
        CopyPath(DefaultCamera().szDevicePath, kept.c_str());
        DefaultCamera().bDeviceOpen = open;
        DefaultCamera().deviceOwnerThread = GetCurrentThreadId(); // as the open on this thread would
        if (open) {
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            DefaultCamera().deviceOpenSerial = NextOpenSerial();
        }
        DefaultCamera().bDeviceRemoved = false;
        g_iDeviceStatus = UVCCAM_STATUS_NO_DEVICE_EVENT;

        SetHostWindowLink(host.Handle(), nullptr);
        g_pfnDeviceStatusCallback = nullptr;
        if (hostKind == Host::Subclassed) {
            SetHostWindowLink(nullptr, nullptr);
            subclassed_ = InitializeDShow(host.Handle(), RecordStatus, IgnoreFrame) == UVCCAM_OK;
            EXPECT_TRUE(subclassed_);
        }

        window = CreateWindowExW(0, NotificationClass(), L"Window Title", 0x188, CW_USEDEFAULT,
                                 CW_USEDEFAULT, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr),
                                 nullptr);
        EXPECT_NE(window, nullptr);
        // A DeinitializeDShow of an earlier test ended the notifications of this process.
        g_bNotificationsEnded = false;
        RegisterDeviceNotifications(window);
        EXPECT_TRUE(DeviceNotificationsRegistered());
    }

    ~Scene()
    {
        // WM_DESTROY ends the registration and posts the quit message the thread's loop ends on;
        // this thread has no such loop.
        if (window != nullptr)
            DestroyWindow(window);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        UnRegisterDeviceNotifications();
        g_reaction = Reaction::None;
        DefaultCamera().pGraph.Reset();
        DefaultCamera().pCameraControl.Reset();
        DefaultCamera().bPreviewRunning = false;
        if (DefaultCamera().bDeviceOpen.load())
            CoUninitialize(); // the close that would have undone the open's apartment never ran
        if (subclassed_)
            DeinitializeDShow();

        g_hHostWnd = savedHost_;
        g_pfnDeviceStatusCallback = savedCallback_;
        g_iDeviceStatus = savedStatus_;
        DefaultCamera().bDeviceOpen = savedOpen_;
        DefaultCamera().bDeviceRemoved = savedRemoved_;
        std::wmemcpy(DefaultCamera().szDevicePath, savedPath_, kPathChars);
    }
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    LRESULT Send(WPARAM wParam, const Event &event)
    {
        SetLastError(kLastError);
        return SendMessageW(window, WM_DEVICECHANGE, wParam, event.Param());
    }

    // The status codes of the status messages (WM_COMMAND 1100) that reached the host's own
    // procedure; any other command there is a fault.
    std::vector<int32_t> Sent() const
    {
        std::vector<int32_t> statuses;
        for (const HostWindow::Command &command : host.Commands()) {
            EXPECT_EQ(command.wParam, static_cast<WPARAM>(UVCCAM_STATUS_COMMAND_ID));
            statuses.push_back(static_cast<int32_t>(command.lParam));
        }
        return statuses;
    }

    std::wstring KeptPath() const { return DefaultCamera().szDevicePath; }

    HostWindow host;
    HWND window = nullptr;

private:
    const HostWindowLink *savedHost_;
    DeviceStatusCallback savedCallback_;
    int32_t savedStatus_;
    bool savedOpen_;
    bool savedRemoved_;
    wchar_t savedPath_[kPathChars] = {};
    bool subclassed_ = false;
};

} // namespace

TEST(NotificationWindow, ArrivalAndRemovalEventsGiveTheirStatus)
{
    struct Case {
        const char *name;
        WPARAM event;
        std::wstring eventName;
        std::wstring kept; // empty: no camera was opened yet
        bool open;         // the camera opened last is still open
        int32_t status;
        bool closes; // the library closes the open camera
    };
    const Case cases[] = {
        {"any capture device arriving", DBT_DEVICEARRIVAL, kOtherVendor, kCamera, true,
         UVCCAM_STATUS_DEVICE_ARRIVED, false},
        {"the open camera's own path arriving", DBT_DEVICEARRIVAL, kCamera, kCamera, true,
         UVCCAM_STATUS_DEVICE_ARRIVED, false},
        {"the open camera removed, named in capitals", DBT_DEVICEREMOVECOMPLETE, Capitals(kCamera),
         kCamera, true, UVCCAM_STATUS_OPEN_DEVICE_REMOVED, true},
        {"the open camera removed, kept in capitals", DBT_DEVICEREMOVECOMPLETE, kCamera,
         Capitals(kCamera), true, UVCCAM_STATUS_OPEN_DEVICE_REMOVED, true},
        {"another interface of the open camera removed", DBT_DEVICEREMOVECOMPLETE,
         kCameraOtherInterface, kCamera, true, UVCCAM_STATUS_OTHER_DEVICE_REMOVED, false},
        {"another vendor's device removed", DBT_DEVICEREMOVECOMPLETE, kOtherVendor, kCamera, true,
         UVCCAM_STATUS_OTHER_DEVICE_REMOVED, false},
        {"a removed path that goes on past the kept one", DBT_DEVICEREMOVECOMPLETE,
         kCamera + L"\\0", kCamera, true, UVCCAM_STATUS_OTHER_DEVICE_REMOVED, false},
        {"a removed path that stops short of the kept one", DBT_DEVICEREMOVECOMPLETE,
         kCamera.substr(0, kCamera.size() - 1), kCamera, true, UVCCAM_STATUS_OTHER_DEVICE_REMOVED,
         false},
        // The kept path outlives the close: that camera's removal is still its own, and the
        // close that follows finds nothing open.
        {"the camera opened last removed after its close", DBT_DEVICEREMOVECOMPLETE, kCamera,
         kCamera, false, UVCCAM_STATUS_OPEN_DEVICE_REMOVED, false},
        {"an unnamed removal before any open", DBT_DEVICEREMOVECOMPLETE, L"", L"", false,
         UVCCAM_STATUS_OTHER_DEVICE_REMOVED, false},
        {"a removal before any open", DBT_DEVICEREMOVECOMPLETE, kCamera, L"", false,
         UVCCAM_STATUS_OTHER_DEVICE_REMOVED, false},
        // Both sides are cut at 259 characters before they are compared.
        {"a long path cut on both sides", DBT_DEVICEREMOVECOMPLETE, kLongCamera, kLongCamera, true,
         UVCCAM_STATUS_OPEN_DEVICE_REMOVED, true},
        {"a long path that differs from character 260 on", DBT_DEVICEREMOVECOMPLETE,
         WithCharacter(kLongCamera, 259, L'c'), kLongCamera, true,
         UVCCAM_STATUS_OPEN_DEVICE_REMOVED, true},
        {"a long path that differs at character 259", DBT_DEVICEREMOVECOMPLETE,
         WithCharacter(kLongCamera, 258, L'c'), kLongCamera, true,
         UVCCAM_STATUS_OTHER_DEVICE_REMOVED, false},
        {"a removed path of the 259 characters kept of a long one", DBT_DEVICEREMOVECOMPLETE,
         Cut(kLongCamera), kLongCamera, true, UVCCAM_STATUS_OPEN_DEVICE_REMOVED, true},
        {"a removed path one short of the 259 kept", DBT_DEVICEREMOVECOMPLETE,
         kLongCamera.substr(0, kPathChars - 2), kLongCamera, true,
         UVCCAM_STATUS_OTHER_DEVICE_REMOVED, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(c.kept, c.open, Host::Plain);
        const bool openBefore = DefaultCamera().bDeviceOpen.load();
        const bool removal = c.event == DBT_DEVICEREMOVECOMPLETE;
        LogCapture log;

        EXPECT_EQ(scene.Send(c.event, Event(Payload::Interface, c.eventName)), 0);

        EXPECT_EQ(scene.Sent(), std::vector<int32_t>{c.status});
        EXPECT_EQ(g_iDeviceStatus.load(), c.status);
        EXPECT_EQ(DefaultCamera().bDeviceOpen.load(), openBefore && !c.closes);
        EXPECT_EQ(log.Count(kCloseLine), c.closes ? 1u : 0u);
        // Every removal is marked; the close clears the mark again.
        EXPECT_EQ(DefaultCamera().bDeviceRemoved.load(), removal && !c.closes);
        // A removal leaves the kept path in capitals; an arrival does not touch it.
        EXPECT_EQ(scene.KeptPath(), removal ? Capitals(Cut(c.kept)) : Cut(c.kept));
        if (!removal) {
            EXPECT_EQ(log.Lines(),
                      (std::vector<std::wstring>{
                          L"DBT_DEVICEARRIVAL dbcc_name=" + c.eventName + L"\r\n", L"\r\n"}));
        } else if (!c.closes) {
            EXPECT_EQ(log.Lines(), std::vector<std::wstring>{});
        }
    }
}

TEST(NotificationWindow, EventsThatAreNotAnInterfaceArrivalOrRemovalChangeNothing)
{
    struct Case {
        const char *name;
        WPARAM event;
        Payload payload; // an interface payload names the open camera, in capitals
        bool registered; // the window's registration still stands
        bool headerLine; // the missing or foreign header is logged
    };
    const Case cases[] = {
        {"an arrival without an event", DBT_DEVICEARRIVAL, Payload::None, true, true},
        {"a removal without an event", DBT_DEVICEREMOVECOMPLETE, Payload::None, true, true},
        {"a handle arriving", DBT_DEVICEARRIVAL, Payload::Handle, true, true},
        {"a handle removed", DBT_DEVICEREMOVECOMPLETE, Payload::Handle, true, true},
        {"a volume removed", DBT_DEVICEREMOVECOMPLETE, Payload::Volume, true, true},
        {"a query to remove the camera", DBT_DEVICEQUERYREMOVE, Payload::Interface, true, false},
        {"a failed query to remove", DBT_DEVICEQUERYREMOVEFAILED, Payload::Interface, true, false},
        {"a pending removal", DBT_DEVICEREMOVEPENDING, Payload::Interface, true, false},
        {"a custom event", DBT_CUSTOMEVENT, Payload::Interface, true, false},
        {"a type-specific event", DBT_DEVICETYPESPECIFIC, Payload::Interface, true, false},
        {"device nodes changed", DBT_DEVNODES_CHANGED, Payload::None, true, false},
        {"the configuration changed", DBT_CONFIGCHANGED, Payload::None, true, false},
        {"an unknown event with a foreign header", 0x7FFF, Payload::Handle, true, false},
        {"an arrival after the registration ended", DBT_DEVICEARRIVAL, Payload::Interface, false,
         false},
        {"the open camera removed after the registration ended", DBT_DEVICEREMOVECOMPLETE,
         Payload::Interface, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(kCamera, true, Host::Plain);
        if (!c.registered)
            UnRegisterDeviceNotifications();
        LogCapture log;

        EXPECT_EQ(scene.Send(c.event, Event(c.payload, Capitals(kCamera))), 0);

        EXPECT_EQ(scene.Sent(), std::vector<int32_t>{});
        EXPECT_EQ(g_iDeviceStatus.load(), UVCCAM_STATUS_NO_DEVICE_EVENT);
        EXPECT_FALSE(DefaultCamera().bDeviceRemoved.load());
        EXPECT_TRUE(DefaultCamera().bDeviceOpen.load());
        EXPECT_EQ(scene.KeptPath(), kCamera);
        if (c.headerLine) {
            EXPECT_EQ(log.Lines(), (std::vector<std::wstring>{HeaderLine(kLastError), L"\r\n"}));
        } else {
            EXPECT_EQ(log.Lines(), std::vector<std::wstring>{});
        }
    }
}

TEST(NotificationWindow, AHostRunningTheLibrarysProcedureHearsTheStatusInItsCallback)
{
    struct Case {
        const char *name;
        WPARAM event;
        std::wstring eventName;
        bool ownProcedureBack; // the host put its own procedure back after InitializeDShow
        Reaction reaction;     // what the callback does on status 2
        std::vector<int32_t> heard;
        int32_t sent;   // the status that reaches the host's own procedure
        int32_t stored; // the device status afterwards
        bool closed;
    };
    const Case cases[] = {
        {"an arrival", DBT_DEVICEARRIVAL, kOtherVendor, false, Reaction::None,
         {UVCCAM_STATUS_DEVICE_ARRIVED}, UVCCAM_STATUS_DEVICE_ARRIVED,
         UVCCAM_STATUS_DEVICE_ARRIVED, false},
        {"another device removed", DBT_DEVICEREMOVECOMPLETE, kOtherVendor, false, Reaction::None,
         {UVCCAM_STATUS_OTHER_DEVICE_REMOVED}, UVCCAM_STATUS_OTHER_DEVICE_REMOVED,
         UVCCAM_STATUS_OTHER_DEVICE_REMOVED, false},
        {"the open camera removed", DBT_DEVICEREMOVECOMPLETE, Capitals(kCamera), false,
         Reaction::None, {UVCCAM_STATUS_OPEN_DEVICE_REMOVED}, UVCCAM_STATUS_OPEN_DEVICE_REMOVED,
         UVCCAM_STATUS_OPEN_DEVICE_REMOVED, true},
        // The library's own close afterwards finds nothing open: one close in all.
        {"the open camera removed, the host closing it", DBT_DEVICEREMOVECOMPLETE, kCamera, false,
         Reaction::Close, {UVCCAM_STATUS_OPEN_DEVICE_REMOVED}, UVCCAM_STATUS_OPEN_DEVICE_REMOVED,
         UVCCAM_STATUS_OPEN_DEVICE_REMOVED, true},
        // Stopping stores status 4, and the library leaves the close to the host.
        {"the open camera removed, the host stopping the preview", DBT_DEVICEREMOVECOMPLETE,
         kCamera, false, Reaction::StopPreview,
         {UVCCAM_STATUS_OPEN_DEVICE_REMOVED, UVCCAM_STATUS_PREVIEW_STOPPED},
         UVCCAM_STATUS_OPEN_DEVICE_REMOVED, UVCCAM_STATUS_PREVIEW_STOPPED, false},
        // The host window's procedure drops the library's close message: the library closes the
        // camera itself.
        {"the open camera removed, the host's own procedure back", DBT_DEVICEREMOVECOMPLETE,
         kCamera, true, Reaction::None, {}, UVCCAM_STATUS_OPEN_DEVICE_REMOVED,
         UVCCAM_STATUS_OPEN_DEVICE_REMOVED, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(kCamera, true, Host::Subclassed);
        if (c.ownProcedureBack)
            SetWindowLongPtrW(scene.host.Handle(), GWLP_WNDPROC,
                              reinterpret_cast<LONG_PTR>(g_hHostWnd.load()->below));
        g_reaction = c.reaction;
        if (c.reaction == Reaction::StopPreview) {
            // A previewing camera: StopPreview needs a graph to stop.
            ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_PPV_ARGS(DefaultCamera().pGraph.ReleaseAndGetAddressOf())),
                      S_OK);
            DefaultCamera().bPreviewRunning = true;
        }
        LogCapture log;

        EXPECT_EQ(scene.Send(c.event, Event(Payload::Interface, c.eventName)), 0);

        EXPECT_EQ(g_heard, c.heard);
        EXPECT_EQ(scene.Sent(), std::vector<int32_t>{c.sent});
        EXPECT_EQ(g_iDeviceStatus.load(), c.stored);
        EXPECT_EQ(DefaultCamera().bDeviceOpen.load(), !c.closed);
        EXPECT_EQ(log.Count(kCloseLine), c.closed ? 1u : 0u);
    }
}

TEST(NotificationWindow, DestroyingTheWindowEndsTheRegistrationAndTheLoop)
{
    Scene scene(kCamera, true, Host::Plain);
    MSG msg;
    ASSERT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));

    ASSERT_TRUE(DestroyWindow(scene.window));
    scene.window = nullptr;

    EXPECT_FALSE(DeviceNotificationsRegistered());
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
}

TEST(NotificationWindow, OtherMessagesGoToTheDefaultProcedure)
{
    Scene scene(kCamera, true, Host::Plain);
    wchar_t title[32] = {};
    EXPECT_EQ(GetWindowTextW(scene.window, title, 32), 12);
    EXPECT_STREQ(title, L"Window Title");

    EXPECT_EQ(SendMessageW(scene.window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"renamed")),
              TRUE);
    EXPECT_EQ(GetWindowTextW(scene.window, title, 32), 7);
    EXPECT_STREQ(title, L"renamed");
    EXPECT_TRUE(scene.Sent().empty());
}

namespace {

// A camera-control interface of the graph that notes the thread its last reference goes on: the
// close releases it with the rest of the graph.
class ReleaseWatch final : public FakeCom<IAMCameraControl> {
public:
    ULONG STDMETHODCALLTYPE Release() override
    {
        if (refs == 1)
            releasedOn = GetCurrentThreadId();
        return FakeCom::Release();
    }
    HRESULT STDMETHODCALLTYPE GetRange(LONG, LONG *, LONG *, LONG *, LONG *, LONG *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Set(LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Get(LONG, LONG *, LONG *) override { return E_NOTIMPL; }

    DWORD releasedOn = 0;
};

// A window of the notification class on a thread of its own, running its message loop, as the
// library's thread does; closing the window ends the loop.
class NotificationThread {
public:
    NotificationThread()
    {
        HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this, created] {
            id = GetCurrentThreadId();
            window = CreateWindowExW(0, NotificationClass(), L"Window Title", 0x188, CW_USEDEFAULT,
                                     CW_USEDEFAULT, 0, 0, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
            SetEvent(created);
            MSG msg;
            while (window != nullptr && GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            SetEvent(ended_);
        });
        WaitForSingleObject(created, 5000);
        CloseHandle(created);
    }
    ~NotificationThread()
    {
        if (window != nullptr)
            PostMessageW(window, WM_CLOSE, 0, 0);
        // Destroying the window ends the loop; a loop that outlives it is reported, not waited for.
        if (WaitForSingleObject(ended_, 5000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the message loop did not end with its window";
            PostThreadMessageW(id, WM_QUIT, 0, 0);
        }
        thread_.join();
        CloseHandle(ended_);
    }
    NotificationThread(const NotificationThread &) = delete;
    NotificationThread &operator=(const NotificationThread &) = delete;

    DWORD id = 0;
    HWND window = nullptr;

private:
    HANDLE ended_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread thread_;
};

} // namespace

TEST(NotificationWindow, TheUnpluggedCameraIsClosedOnTheHostWindowsThread)
{
    // The graph lives in the host thread's apartment, so its objects must be released there.
    ReleaseWatch control;
    Scene scene(kCamera, true, Host::Subclassed);
    DefaultCamera().pCameraControl = &control;
    NotificationThread library;
    ASSERT_NE(library.window, nullptr);
    RegisterDeviceNotifications(library.window);
    LogCapture log;

    // While this thread waits for the send, it answers the messages sent back to its window.
    const Event event(Payload::Interface, kCamera);
    EXPECT_EQ(
        SendMessageW(library.window, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, event.Param()), 0);

    EXPECT_EQ(g_heard, std::vector<int32_t>{UVCCAM_STATUS_OPEN_DEVICE_REMOVED});
    EXPECT_EQ(g_heardOn, std::vector<DWORD>{GetCurrentThreadId()});
    EXPECT_FALSE(DefaultCamera().bDeviceOpen.load());
    EXPECT_EQ(log.Count(kCloseLine), 1u);
    EXPECT_EQ(control.refs, 0);
    EXPECT_NE(library.id, GetCurrentThreadId());
    EXPECT_EQ(control.releasedOn, GetCurrentThreadId());
}
