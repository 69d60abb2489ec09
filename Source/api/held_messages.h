// Messages and work that must wait until the exports of a thread have returned.
//
// Another thread's status or close message that reaches the library's procedures while this
// thread is inside an export (a graph's Stop and cross-apartment calls handle sent messages while
// they wait) is held back, answered at once so the sender is not held, and handled in the order
// it came once the outermost export has returned. Work that an export called inside the
// FrameCallback hands to the device's thread waits the same way. Both run when the drain message
// reaches the library's window (or the host window) on that thread.
#pragma once

#include <windows.h>

#include <functional>

// The library's own messages, on the host window (DeviceStatusProc) and on the library window: a
// status or close that another thread sends while an export of this thread runs (held back), the
// drain that hands on what waited, and the removal close. True when taken, answer then being the
// reply for the sender; false when the message is for the window's other handling.
bool TakeLibraryMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                        LRESULT &answer);

// Queues work for the device's thread (g_hOpenerWnd), run once the FrameCallback has returned
// and that thread is outside the exports. False when the thread has no library window.
bool HandToDeviceThread(std::function<void()> work);

// Hooks: when the outermost export of a thread returns, and when a FrameCallback returns.
void PostDrainAfterExport();
void PostDrainAfterFrameCallback();
