#include "library_window.h"

#include "held_messages.h"
#include "library_state.h"

namespace {

constexpr wchar_t kClassName[] = L"uvccam.LibraryWindow";
thread_local HWND t_libraryWindow = nullptr;

LRESULT CALLBACK LibraryWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT answer = 0;
    if (TakeLibraryMessage(window, message, wParam, lParam, answer))
        return answer;
    if (message == WM_NCDESTROY && t_libraryWindow == window)
        t_libraryWindow = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterLibraryWindowClass()
{
    static const bool registered = [] {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = LibraryWindowProc;
        wc.hInstance = g_hModule;
        wc.lpszClassName = kClassName;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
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
