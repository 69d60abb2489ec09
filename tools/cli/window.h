// The tool's window: the library's host window (it subclasses it and shows the preview in it).
// Asking it to close (its close box, WM_CLOSE) only raises a flag: the command stops the preview
// and closes the camera first, then the window goes.
#pragma once

#include <windows.h>

namespace cli {

HWND CreateToolWindow(bool visible);
bool CloseRequested();
void DestroyToolWindow(HWND window);

} // namespace cli
