// Device-change notifications as the system sends them to the windows that registered for
// capture-device interfaces.
#pragma once

#include <windows.h>

#include <string>

namespace vcam {

// Sends WM_DEVICECHANGE (event: DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE) with a
// DEV_BROADCAST_DEVICEINTERFACE_W of KSCATEGORY_CAPTURE naming path to every top-level and
// message-only window of the process processId (0: of every process), and returns when each has
// handled it.
void BroadcastDeviceChange(WPARAM event, const std::wstring &path,
                           DWORD processId = GetCurrentProcessId());

// Sends the same message to one window, as the system does to a registered window.
void SendDeviceChange(HWND window, WPARAM event, const std::wstring &path);

} // namespace vcam
