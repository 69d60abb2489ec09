// The library's own message-only window on each thread that called InitializeDShow: it takes the
// removal close when the host window cannot, and runs the work that waited for the exports.
#pragma once

#include <windows.h>

// This thread's library window, made on first use; null when it cannot be made.
HWND MakeLibraryWindow();
// This thread's library window, or null when the thread has none.
HWND ThisThreadLibraryWindow();
