// Library start and stop for the host: InitializeDShow, DeinitializeDShow, and the window
// procedure that turns status messages into DeviceStatusCallback calls.
#include <windows.h>
#include <objbase.h>

#include "debug_log.h"
#include "device_notifications.h"
#include "guarded_call.h"
#include "host_window_proc.h"
#include "library_state.h"
#include "notification_window.h"
#include "sample_grabber_callback.h"

namespace {

WNDPROC CurrentProcedure(HWND window)
{
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
}

// Gives a window that we subclassed its own procedure back, when it still runs ours.
void RestoreHostProcedure(HWND window)
{
    WNDPROC previous = g_pfnHostWndProc.load();
    if (window != nullptr && previous != nullptr && CurrentProcedure(window) == DeviceStatusProc)
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
}

int32_t SubclassHostWindow(HWND window)
{
    // A repeated call on the window that already runs DeviceStatusProc keeps the chain as it is:
    // replacing it again would record DeviceStatusProc as its own predecessor.
    if (CurrentProcedure(window) == DeviceStatusProc && g_hHostWnd.load() == window &&
        g_pfnHostWndProc.load() != nullptr)
        return UVCCAM_OK;

    // A new window: the window subclassed before gets its own procedure back, so it never
    // forwards to the new window's procedure.
    RestoreHostProcedure(g_hHostWnd.load());

    g_hHostWnd.store(window);
    g_pfnHostWndProc.store(nullptr);
    LONG_PTR previous =
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DeviceStatusProc));
    if (previous == 0)
        return UVCCAM_FAILED;
    g_pfnHostWndProc.store(reinterpret_cast<WNDPROC>(previous));
    return UVCCAM_OK;
}

} // namespace

LRESULT CALLBACK DeviceStatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        if (message == WM_COMMAND && LOWORD(wParam) == UVCCAM_STATUS_COMMAND_ID) {
            g_iDeviceStatus.store(static_cast<int32_t>(lParam));
            DeviceStatusCallback callback = g_pfnDeviceStatusCallback.load();
            if (callback != nullptr) {
                // The host reads the stored value through this pointer during the call.
                int32_t status = g_iDeviceStatus.load();
                callback(&status);
            }
        }
        // The close after the open camera was unplugged runs here, on the thread whose apartment
        // holds the graph; the host never sees this message.
        if (message == RemovalCloseMessage()) {
            DeinitializeDevice();
            return 0;
        }
        WNDPROC previous = g_pfnHostWndProc.load();
        if (previous == nullptr || previous == DeviceStatusProc)
            return DefWindowProcW(window, message, wParam, lParam);
        return CallWindowProcW(previous, window, message, wParam, lParam);
    } catch (...) {
        DebugLog(1, L"Exception at DeviceStatusProc %d\r\n", static_cast<int>(GetLastError()));
        return 0;
    }
}

extern "C" int32_t __cdecl InitializeDShow(HWND hostWindow, DeviceStatusCallback statusCallback,
                                           FrameCallback frameCallback)
{
    if (statusCallback == nullptr || hostWindow == nullptr || frameCallback == nullptr)
        return UVCCAM_MISSING;
    return GuardedCall(L"Exception InitializeDShow....\r\n", UVCCAM_FAILED, [&]() -> int32_t {
        if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
            return UVCCAM_FAILED; // S_FALSE: this thread is in the apartment already
        g_pfnDeviceStatusCallback.store(statusCallback);
        g_sampleGrabberCallback.SetFrameCallback(frameCallback);
        return SubclassHostWindow(hostWindow);
    });
}

extern "C" int32_t __cdecl DeinitializeDShow()
{
    return GuardedCall(L"Exception DeinitializeDShow....\r\n", UVCCAM_FAILED, []() -> int32_t {
        UnRegisterDeviceNotifications();
        CoUninitialize();
        return UVCCAM_OK;
    });
}
