/*
 * Gives tests a real window and one message loop, PumpUntil, in which the window's constructor and
 * destructor, AwaitSentinel and PumpFor all do their waiting. Messages dispatched there go to the
 * top procedure of the window: WindowOverlay::Proc if an overlay was added, which forwards to what
 * lay below it, and in the end HostWindow::Proc. Both note WM_COMMAND as it passes, so a test can
 * compare what each level saw. The loop handles only the calling thread's messages, so a window
 * has to be made and waited on by the same thread.
 */
#include "host_window.h"

#include <objbase.h>

#include <cwchar>
#include <stdexcept>
#include <string>

#include "uvccam.h"

namespace {
constexpr wchar_t kClassName[] = L"uvccamTestHostWindow";
constexpr UINT kSentinelMessage = WM_APP + 0x3A7;

void RegisterOnce()
{
    // A class name can be registered only once per module, so later windows reuse the first
    // registration.
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);
    registered = true;
}
} // namespace

HostWindow::HostWindow(int width, int height)
{
    RegisterOnce();
    // Shown but never activated: a window that other test programs' windows take the activation
    // from is sent activation messages by their threads, which a test that waits for another
    // thread's message would take for that message.
    hwnd_ = CreateWindowExW(WS_EX_NOACTIVATE, kClassName, L"uvccam test host", WS_OVERLAPPEDWINDOW,
                            0, 0, width, height, nullptr, nullptr, GetModuleHandleW(nullptr),
                            nullptr);
    if (hwnd_ == nullptr)
        throw std::runtime_error("the host window could not be created, error " +
                                 std::to_string(GetLastError()));
    // The pointer goes in before the procedure, so Proc finds its object from its first message
    // on. Messages sent during CreateWindowExW went to DefWindowProcW, the class's own procedure.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostWindow::Proc));
    ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    PumpFor(10);
}

HostWindow::~HostWindow()
{
    // DestroyWindow sends its last messages to Proc before it returns, while the members Proc
    // writes to still exist.
    if (hwnd_ != nullptr)
        DestroyWindow(hwnd_);
    PumpFor(1);
}

LRESULT CALLBACK HostWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *self = reinterpret_cast<HostWindow *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr && message == WM_COMMAND)
        self->commands_.push_back({wParam, lParam});
    if (self != nullptr && message == kSentinelMessage) {
        ++self->sentinelsCome_;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool HostWindow::AwaitSentinel()
{
    if (!PostMessageW(hwnd_, kSentinelMessage, 0, 0))
        return false;
    // Counting, rather than a flag, keeps a late sentinel from ending the wrong wait: with 2
    // posted and 1 come after a time-out, the next call expects 3, so the late second one is not
    // enough.
    const unsigned expected = ++sentinelsPosted_;
    return PumpUntil([&] { return sentinelsCome_ >= expected; });
}

WindowOverlay::WindowOverlay(HWND window)
{
    // Proc uses instance_ unchecked, so it is set before Proc is installed.
    instance_ = this;
    below_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
}

LRESULT CALLBACK WindowOverlay::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        instance_->commands_.push_back({wParam, lParam});
    // The value SetWindowLongPtrW gave back may be a handle instead of a function address, which
    // only CallWindowProcW can call.
    return CallWindowProcW(instance_->below_, window, message, wParam, lParam);
}

std::vector<LPARAM> WindowOverlay::Statuses() const
{
    std::vector<LPARAM> statuses;
    for (const HostWindow::Command &command : commands_) {
        if (LOWORD(command.wParam) == UVCCAM_STATUS_COMMAND_ID)
            statuses.push_back(command.lParam);
    }
    return statuses;
}

bool PumpUntil(const std::function<bool()> &condition, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Checked only once the queue is empty, and at least once even with a time-out of 0.
        if (condition())
            return true;
        ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        DWORD wait = static_cast<DWORD>(deadline - now);
        // The condition may change without any message coming, so a sleep lasts 20 ms at most:
        // with 130 ms left it waits 20, with 7 left it waits 7.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait < 20 ? wait : 20, QS_ALLINPUT);
    }
}

void PumpFor(DWORD ms)
{
    PumpUntil([] { return false; }, ms);
}

namespace {
BOOL CALLBACK FindNotificationWindow(HWND window, LPARAM found)
{
    wchar_t name[64] = {};
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // EnumWindows lists the top-level windows of every process, so those of test programs running
    // alongside are kept out by process id.
    if (process == GetCurrentProcessId() && GetClassNameW(window, name, 64) > 0 &&
        wcscmp(name, L"InjectedDLLWindowClass") == 0)
        *reinterpret_cast<HWND *>(found) = window;
    return TRUE;
}
} // namespace

HWND LibraryNotificationWindow()
{
    HWND found = nullptr;
    EnumWindows(FindNotificationWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

bool StillInTheApartment()
{
    // S_FALSE means the thread was already in such an apartment; S_OK means this call has just
    // made one. Both add a reference that must be given back, while a failure adds none.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(hr))
        CoUninitialize();
    return hr == S_FALSE;
}
