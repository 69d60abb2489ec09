// The library's own message-only window, one on each thread that called InitializeDShow or had
// a message held for it: it hears the drain message that runs the work handed to its thread, and
// takes the removal close when the host window cannot.
#pragma once

#include <windows.h>

// This thread's library window, made on first use; null when it cannot be made.
HWND MakeLibraryWindow();
// This thread's library window, or null when the thread has none.
HWND ThisThreadLibraryWindow();
