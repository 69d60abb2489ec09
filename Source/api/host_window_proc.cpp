// DeviceStatusProc and the chain of window procedures it sits in: subclassing the host window,
// leaving it for another window, and forwarding to the procedure below.
#include "host_window_proc.h"

#include "debug_log.h"
#include "export_scope.h"
#include "failure_record.h"
#include "hand_over.h"
#include "library_state.h"
#include "library_window.h"
#include "removal_close.h"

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

bool IsStatusMessage(UINT message, WPARAM wParam)
{
    return message == WM_COMMAND && LOWORD(wParam) == UVCCAM_STATUS_COMMAND_ID;
}

// Another thread's message that comes while this thread is inside an export (a graph's Stop and
// cross-apartment calls handle sent messages while they wait), or while work handed to this
// thread waits, is held as a hand-over: the sender is answered at once, and the message is handled
// once the outermost export has returned, behind what came before it. The host's own sends on
// this thread, and statuses 3 and 4, which are direct calls, are never held.
bool MustWait()
{
    const bool sentByAnotherThread =
        (InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_REPLIED)) == ISMEX_SEND;
    return sentByAnotherThread && (ExportDepth() > 0 || HandedWorkWaitsHere());
}

HandOverTarget ThisThread() { return {GetCurrentThreadId(), MakeLibraryWindow()}; }

// The status message's own handling, from DeviceStatusProc's place in the window's chain down:
// procedures put above it later have seen the message already. Only the host window turns it into
// a callback; a window the library has left passes it to its own procedure alone.
LRESULT HandleAndPassOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HostWindowLink *link = g_hHostWnd.load();
    const bool hostWindow = window == link->window;
    if (hostWindow && IsStatusMessage(message, wParam)) {
        g_iDeviceStatus.store(static_cast<int32_t>(lParam));
        DeviceStatusCallback callback = g_pfnDeviceStatusCallback.load();
        if (callback != nullptr) {
            // The host reads the stored value through this pointer during the call.
            int32_t status = g_iDeviceStatus.load();
            callback(&status);
        }
    }
    WNDPROC previous = hostWindow ? link->below : LeftWindowProcedure(window);
    if (message == WM_NCDESTROY)
        RemovePropW(window, kOwnProcedureProperty);
    if (previous == nullptr || previous == DeviceStatusProc)
        return DefWindowProcW(window, message, wParam, lParam);
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

LRESULT GuardedHandleAndPassOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return HandleAndPassOn(window, message, wParam, lParam);
    } catch (...) {
        DebugLog(1, L"Exception at DeviceStatusProc %d\r\n", static_cast<int>(GetLastError()));
        return 0;
    }
}

// A status that must wait: true when it was queued, false when it must be handled now (no window
// can hear this thread's drain, or the thread has the most items waiting already).
bool HoldStatus(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return MustWait() && HandOver(ThisThread(), 0, [window, message, wParam, lParam] {
                             GuardedHandleAndPassOn(window, message, wParam, lParam);
                         }) != 0;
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

bool TakeLibraryMessage(UINT message, WPARAM wParam, LRESULT &answer)
{
    if (message == HandOverDrainMessage()) {
        RunHandedWork();
        answer = 0;
        return true;
    }
    // The close after the open camera was unplugged, on the thread whose apartment holds the
    // graph; the host never sees its message.
    if (message == RemovalCloseMessage()) {
        const unsigned openSerial = static_cast<unsigned>(wParam);
        answer = MustWait() ? HoldRemovalClose(openSerial, ThisThread())
                            : RunRemovalClose(openSerial);
        return true;
    }
    return false;
}

LRESULT CALLBACK DeviceStatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        LRESULT answer = 0;
        if (TakeLibraryMessage(message, wParam, answer))
            return answer;
        if (IsStatusMessage(message, wParam) && HoldStatus(window, message, wParam, lParam))
            return 0;
    } catch (...) {
        DebugLog(1, L"Exception at DeviceStatusProc %d\r\n", static_cast<int>(GetLastError()));
        return 0;
    }
    return GuardedHandleAndPassOn(window, message, wParam, lParam);
}
