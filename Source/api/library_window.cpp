/*
 * Gives a thread a hidden message-only window on request and offers its messages to
 * TakeLibraryMessage before default handling. The window class is registered once for the process,
 * while each window and its handle belong to the thread that made it, so posted work runs only
 * when that thread pumps messages.
 */
#include "library_window.h"

#include "host_window_proc.h"
#include "library_state.h"

namespace {

constexpr wchar_t kClassName[] = L"uvccam.LibraryWindow";
// A handle only: the system destroys the window with its thread, and nothing here needs a
// destructor at the thread's exit.
thread_local HWND t_libraryWindow = nullptr;

LRESULT CALLBACK LibraryWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT answer = 0;
    if (TakeLibraryMessage(message, wParam, answer))
        return answer;
    // Without this, MakeLibraryWindow would go on returning the handle of a destroyed window.
    if (message == WM_NCDESTROY && t_libraryWindow == window)
        t_libraryWindow = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterLibraryWindowClass()
{
    // The outcome is kept, failure included: later calls do not register again.
    static const bool registered = [] {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = LibraryWindowProc;
        wc.hInstance = g_hModule;
        wc.lpszClassName = kClassName;
        ATOM atom = RegisterClassExW(&wc);
        if (atom == 0 && GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
            WNDCLASSEXW existing = {};
            existing.cbSize = sizeof(existing);
            atom = static_cast<ATOM>(GetClassInfoExW(g_hModule, kClassName, &existing));
        }
        g_libraryWindowClass.store(atom);
        return atom != 0;
    }();
    return registered;
}

} // namespace

HWND MakeLibraryWindow()
{
    if (t_libraryWindow == nullptr && RegisterLibraryWindowClass())
        t_libraryWindow = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          g_hModule, nullptr);
    return t_libraryWindow;
}

HWND ThisThreadLibraryWindow() { return t_libraryWindow; }
