// The library's window procedures: DeviceStatusProc, which replaces the host window's own, and
// the library's messages that both it and the library window take.
#pragma once

#include <windows.h>

#include <cstdint>

// Status messages (WM_COMMAND 1100) on the host window become DeviceStatusCallback calls, the
// removal close runs on the window's thread, and every other message still reaches the host's
// procedure.
LRESULT CALLBACK DeviceStatusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Puts DeviceStatusProc in front of the window's procedure and leaves the window subclassed
// before. 0, or -1 when the window's procedure cannot be replaced.
int32_t SubclassHostWindow(HWND window);

// The library's own messages, on either window: the drain that runs this thread's handed work,
// and the removal close (held as a hand-over while this thread is inside an export or has handed
// work waiting). True when taken, answer then being the reply for the sender.
bool TakeLibraryMessage(UINT message, WPARAM wParam, LRESULT &answer);
