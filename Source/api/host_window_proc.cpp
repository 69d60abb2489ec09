// DeviceStatusProc and the chain of window procedures it sits in: subclassing the host window,
// leaving it for another window, and forwarding to the procedure below.
#include "host_window_proc.h"

#include "debug_log.h"
#include "failure_record.h"
#include "held_messages.h"
#include "library_state.h"

namespace {

WNDPROC CurrentProcedure(HWND window)
{
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
}

// On a window that DeviceStatusProc left while another procedure sat above it (DeviceStatusProc
// cannot be taken out from under that one): the window's own procedure, which DeviceStatusProc
// still forwards that window's messages to.
constexpr wchar_t kOwnProcedureProperty[] = L"uvccam.OwnProcedure";

WNDPROC LeftWindowProcedure(HWND window)
{
    return reinterpret_cast<WNDPROC>(GetPropW(window, kOwnProcedureProperty));
}

// Leaves the window subclassed before: it gets its own procedure back when DeviceStatusProc is
// on top; otherwise DeviceStatusProc stays in its chain and keeps forwarding to that procedure.
void LeaveHostWindow(const HostWindowLink &link)
{
    HWND window = link.window;
    WNDPROC previous = link.below;
    if (window == nullptr || previous == nullptr || !IsWindow(window))
        return;
    if (CurrentProcedure(window) == DeviceStatusProc)
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    else
        SetPropW(window, kOwnProcedureProperty, reinterpret_cast<HANDLE>(previous));
}

// The procedure DeviceStatusProc replaced on window when DeviceStatusProc is still somewhere in
// the window's chain: on top, or under a procedure put above it later. Null when the window
// never ran it, or when its procedure is again the one DeviceStatusProc replaced (taken out).
WNDPROC ProcedureBelowOurs(HWND window)
{
    const HostWindowLink *link = g_hHostWnd.load();
    WNDPROC previous = link->window == window ? link->below : nullptr;
    if (previous == nullptr)
        previous = LeftWindowProcedure(window);
    if (previous == nullptr || CurrentProcedure(window) == previous)
        return nullptr;
    return previous;
}

} // namespace

int32_t SubclassHostWindow(HWND window)
{
    // A window whose chain already holds DeviceStatusProc keeps the chain as it is: subclassing
    // it again would make DeviceStatusProc forward to itself further down.
    WNDPROC below = ProcedureBelowOurs(window);
    const HostWindowLink *current = g_hHostWnd.load();
    if (current->window != window)
        LeaveHostWindow(*current);
    RemovePropW(window, kOwnProcedureProperty);
    if (below != nullptr) {
        SetHostWindowLink(window, below);
        return UVCCAM_OK;
    }

    // The window stays the host window even when its procedure cannot be replaced (a window of
    // another process): the library's procedure then does not run there.
    LONG_PTR previous =
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DeviceStatusProc));
    SetHostWindowLink(window, reinterpret_cast<WNDPROC>(previous));
    return previous == 0 ? Failed(UVCCAM_FAILED, "InitializeDShow", Failure::HostWindow)
                         : UVCCAM_OK;
}

LRESULT CALLBACK DeviceStatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        // Another thread's status or close that comes while an export of this thread runs waits
        // until the export has returned; the drain and the removal close are the library's own.
        LRESULT answer = 0;
        if (TakeLibraryMessage(window, message, wParam, lParam, answer))
            return answer;
        if (message == WM_COMMAND && LOWORD(wParam) == UVCCAM_STATUS_COMMAND_ID) {
            g_iDeviceStatus.store(static_cast<int32_t>(lParam));
            DeviceStatusCallback callback = g_pfnDeviceStatusCallback.load();
            if (callback != nullptr) {
                // The host reads the stored value through this pointer during the call.
                int32_t status = g_iDeviceStatus.load();
                callback(&status);
            }
        }
        const HostWindowLink *link = g_hHostWnd.load();
        WNDPROC previous = window == link->window ? link->below : LeftWindowProcedure(window);
        if (message == WM_NCDESTROY)
            RemovePropW(window, kOwnProcedureProperty);
        if (previous == nullptr || previous == DeviceStatusProc)
            return DefWindowProcW(window, message, wParam, lParam);
        return CallWindowProcW(previous, window, message, wParam, lParam);
    } catch (...) {
        DebugLog(1, L"Exception at DeviceStatusProc %d\r\n", static_cast<int>(GetLastError()));
        return 0;
    }
}
