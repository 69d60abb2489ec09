// The procedure that replaces the host window's own: status messages (WM_COMMAND 1100) become
// DeviceStatusCallback calls, the removal close runs on the window's thread, and every other
// message still reaches the host's procedure.
#pragma once

#include <windows.h>

#include <cstdint>

LRESULT CALLBACK DeviceStatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Puts DeviceStatusProc in front of the window's procedure and leaves the window subclassed
// before. 0, or -1 when the window's procedure cannot be replaced.
int32_t SubclassHostWindow(HWND window);
