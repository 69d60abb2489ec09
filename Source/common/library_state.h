// Library-wide state shared by the host interface and the device lifecycle. Values that two
// threads meet on (the notification thread, the streaming threads, the host's threads) are atomic;
// everything else is used under the API lock.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "uvccam.h"

constexpr size_t kPathChars = 260; // 259 characters and the terminator

// Host side.
extern HINSTANCE g_hModule;
extern std::atomic<HWND> g_hHostWnd;
extern std::atomic<WNDPROC> g_pfnHostWndProc;
extern std::atomic<DeviceStatusCallback> g_pfnDeviceStatusCallback;
extern std::atomic<int32_t> g_iDeviceStatus;

// Device state.
extern std::atomic<bool> g_bDeviceOpen;
extern std::atomic<bool> g_bExtensionUnitReady;
extern std::atomic<bool> g_bPreviewRunning;
extern std::atomic<bool> g_bDeviceRemoved;
extern wchar_t g_szDevicePath[kPathChars];
// Counts device opens: a removal closes only the device that was open when it was heard.
extern std::atomic<unsigned> g_deviceOpenSerial;

// Copies at most 259 characters of a path and terminates: every copy of a path in the library is
// cut the same way, so cut paths still compare equal.
void CopyPath(wchar_t (&target)[kPathChars], const wchar_t *source);

// Calls the stored status callback, if any, with a pointer to a copy of the code.
void NotifyHostStatus(int32_t status);
