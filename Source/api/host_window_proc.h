// The procedure that replaces the host window's own: status messages (WM_COMMAND 1100) become
// DeviceStatusCallback calls, and every message still reaches the host's procedure.
#pragma once

#include <windows.h>

LRESULT CALLBACK DeviceStatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
