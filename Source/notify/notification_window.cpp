#include "notification_window.h"

#include <dbt.h>

#include <cwchar>
#include <cwctype>

#include "camera_registry.h"
#include "debug_log.h"
#include "device_ids.h"
#include "device_notifications.h"
#include "guarded_call.h"
#include "kept_presenters.h"
#include "library_state.h"
#include "removal_close.h"

namespace {

constexpr wchar_t kClassName[] = L"InjectedDLLWindowClass";
constexpr DWORD kHiddenWindowStyle = 0x188; // no standard style bit: a top-level window never shown

void ToCapitals(wchar_t *text)
{
    for (; *text != L'\0'; ++text)
        *text = static_cast<wchar_t>(std::towupper(*text));
}

void SendStatus(int32_t status)
{
    // Never under the API lock: the host window's thread may be waiting for it in an export.
    SendMessageW(g_hHostWnd.load()->window, WM_COMMAND, UVCCAM_STATUS_COMMAND_ID, status);
}

// A handle's host hears a device event on this thread, under no lock of the library's.
void TellHandle(const Camera &camera, int32_t status)
{
    if (camera.statusCallback == nullptr)
        return;
    try {
        camera.statusCallback(camera.context, camera.handle, status);
    } catch (...) {
        // The host's exception ends its own callback, not the notification.
    }
}

void OnArrival(const DEV_BROADCAST_DEVICEINTERFACE_W *event)
{
    DebugLog(1, L"DBT_DEVICEARRIVAL dbcc_name=%s\r\n", event->dbcc_name);
    if (IsSupportedDevicePath(event->dbcc_name)) // its presenter is made while the host hears of it
        MakePresenterAhead();
    g_iDeviceStatus = UVCCAM_STATUS_DEVICE_ARRIVED;
    SendStatus(UVCCAM_STATUS_DEVICE_ARRIVED);
    for (const std::shared_ptr<Camera> &camera : AllCameras()) {
        if (camera->IsDefault())
            continue;
        camera->status = UVCCAM_STATUS_DEVICE_ARRIVED;
        TellHandle(*camera, UVCCAM_STATUS_DEVICE_ARRIVED);
    }
}

// The removal as one camera sees it: status 2 when it is its open device, 1 otherwise. Its
// host is told (the flat API's through the host window, a handle's by its callback); then the
// removed camera is closed, unless the host opened another device meanwhile.
void OnRemovalOf(Camera &camera, const wchar_t *removed)
{
    int32_t status = UVCCAM_STATUS_OTHER_DEVICE_REMOVED;
    unsigned openSerial = 0;
    {
        ApiLockGuard lock(camera.lock);
        openSerial = camera.deviceOpenSerial.load();
        ToCapitals(camera.szDevicePath); // the kept path stays in capitals
        if (camera.szDevicePath[0] != L'\0' && std::wcscmp(removed, camera.szDevicePath) == 0)
            status = UVCCAM_STATUS_OPEN_DEVICE_REMOVED;
        camera.DeviceStatus() = status;
    }
    if (camera.IsDefault())
        SendStatus(status);
    else
        TellHandle(camera, status);
    // A handle's camera heeds its own device only; the flat API's marks every removal, as it
    // always has, and its close looks at whether the status still says its own device went.
    if (status != UVCCAM_STATUS_OPEN_DEVICE_REMOVED && !camera.IsDefault())
        return;
    {
        // A camera the host opened while handling the message is not the one this removal
        // found: the removal says nothing about it.
        ApiLockGuard lock(camera.lock);
        if (camera.deviceOpenSerial.load() != openSerial)
            return;
        camera.bDeviceRemoved = true;
    }
    CloseAfterRemoval(openSerial);
}

void OnRemoval(const DEV_BROADCAST_DEVICEINTERFACE_W *event)
{
    wchar_t removed[kPathChars] = {};
    CopyPath(removed, event->dbcc_name);
    ToCapitals(removed);
    for (const std::shared_ptr<Camera> &camera : AllCameras())
        OnRemovalOf(*camera, removed);
}

} // namespace

ATOM RegisterNotificationWindowClass(const wchar_t *className)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = NotificationWndProc;
    wc.hInstance = g_hModule;
    wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(1));
    wc.lpszClassName = className;
    return RegisterClassExW(&wc);
}

LRESULT CALLBACK NotificationWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        // Done while the window handle still exists, since the registration delivers to it.
        UnRegisterDeviceNotifications();
        PostQuitMessage(0);
        return 0;
    }
    if (message != WM_DEVICECHANGE)
        return DefWindowProcW(window, message, wParam, lParam);
    // Other device events may carry no data in lParam, so they are answered before it is read.
    if (wParam != DBT_DEVICEARRIVAL && wParam != DBT_DEVICEREMOVECOMPLETE)
        return 0;
    // Ended registrations hear nothing, even from senders that broadcast to every window.
    if (!DeviceNotificationsRegistered())
        return 0;
    const auto *header = reinterpret_cast<const DEV_BROADCAST_HDR *>(lParam);
    // The header is common to all device broadcasts; only this type has the layout with dbcc_name
    // that the cast below relies on.
    if (header == nullptr || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) {
        DebugLog(1,
                 L"\r\n g_pdbh->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE GetLastError() = %d\r\n",
                 static_cast<int>(GetLastError()));
        return 0;
    }
    const auto *event = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W *>(header);
    if (wParam == DBT_DEVICEARRIVAL)
        OnArrival(event);
    else
        OnRemoval(event);
    return 0;
}

DWORD WINAPI NotificationThreadProc(LPVOID title)
{
    RegisterNotificationWindowClass(kClassName);
    HWND owner = FindWindowW(L"Window Injected Into ClassName", L"Window Injected Into Caption");
    HWND window = CreateWindowExW(0, kClassName, static_cast<const wchar_t *>(title),
                                  kHiddenWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, owner,
                                  nullptr, g_hModule, nullptr);
    ShowWindow(window, SW_HIDE);
    RegisterDeviceNotifications(window);
    MSG msg;
    // Zero means WM_QUIT and -1 an error; both end the loop. Messages sent from other threads
    // reach the window procedure inside GetMessageW itself.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 1;
}

void StartNotificationThread(const wchar_t *title)
{
    // The title is passed as a bare pointer, so it must stay valid until the thread has created
    // its window.
    HANDLE thread = CreateThread(nullptr, 0, NotificationThreadProc,
                                 const_cast<wchar_t *>(title), 0, nullptr);
    if (thread != nullptr)
        CloseHandle(thread);
}
