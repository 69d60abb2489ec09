// Library-wide state shared by the host interface and the device lifecycle. Values that two
// threads meet on (the notification thread, the streaming threads, the host's threads) are atomic;
// everything else is used under the API lock.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "uvccam.h"

constexpr size_t kPathChars = 260; // 259 characters and the terminator

// The host window and the procedure DeviceStatusProc replaced on it (null when the library's
// procedure does not run there). One value that is never changed once published: the window's
// thread reads it without the lock and sees the old pair or the new one, never a mix.
struct HostWindowLink {
    HWND window;
    WNDPROC below;
};

// Host side.
extern HINSTANCE g_hModule;
extern std::atomic<const HostWindowLink *> g_hHostWnd; // never null
// Publishes a new pair. Earlier pairs stay valid to the end of the process: a reader may still
// hold one.
void SetHostWindowLink(HWND window, WNDPROC below);
extern std::atomic<DeviceStatusCallback> g_pfnDeviceStatusCallback;
extern std::atomic<int32_t> g_iDeviceStatus;

// The class of the library's message-only windows (0 until the first is made): a window handle
// that names one of them is a window work can be handed to.
extern std::atomic<ATOM> g_libraryWindowClass;

// Copies at most 259 characters of a path and terminates: every copy of a path in the library is
// cut the same way, so cut paths still compare equal.
void CopyPath(wchar_t (&target)[kPathChars], const wchar_t *source);

// Calls the stored status callback, if any, with a pointer to a copy of the code.
void NotifyHostStatus(int32_t status);
