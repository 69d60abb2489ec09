/*
 * Creates and destroys a top-level window whose close request is recorded in a flag instead of
 * being carried out. The window procedure sets the flag while messages are dispatched, and the
 * command polls it through CloseRequested. The flag is shared by all windows of the class and is
 * never reset.
 */
#include "window.h"

namespace cli {

namespace {

constexpr wchar_t kClassName[] = L"uvccamToolWindow";
bool g_closeRequested = false;

LRESULT CALLBACK ToolWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        // Returning here keeps WM_CLOSE from DefWindowProcW, which would destroy the window at
        // once.
        g_closeRequested = true;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

HWND CreateToolWindow(bool visible)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ToolWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);
    return CreateWindowExW(0, kClassName, L"uvccam preview",
                           WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 0, 0, 660, 520, nullptr,
                           nullptr, wc.hInstance, nullptr);
}

bool CloseRequested()
{
    return g_closeRequested;
}

void DestroyToolWindow(HWND window)
{
    if (window != nullptr)
        DestroyWindow(window);
}

} // namespace cli
