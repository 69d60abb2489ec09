// The close of the open camera after it was unplugged, from the removal the notification thread
// heard to the device-close sequence.
//
// The graph objects live in the host thread's single-threaded apartment, so the close runs on the
// host window's thread: the notification thread sends a private message to the host window, whose
// procedure the library replaced (DeviceStatusProc), and that procedure answers it with
// AnswerRemovalClose. When the window does not run that procedure, or a procedure put above it
// drops the message, the close runs on the notification thread. The device-close sequence itself
// belongs to the device lifecycle, which registers it at library load.
#pragma once

#include <windows.h>

using DeviceCloseRoutine = void (*)();

// Registers the device-close sequence the removal close runs.
void SetRemovalCloseRoutine(DeviceCloseRoutine close);

// After the host heard of a removal that left openSerial (g_deviceOpenSerial) as it was: closes
// the camera while the status still says the open camera was removed. A host that changed the
// status while handling the message (StopPreview stores 4) keeps the device open and closes it
// itself. Never called under the API lock: the host window's thread may be waiting for it.
void CloseAfterRemoval(unsigned openSerial);

// For the host window's procedure: true when message is the close message, which is then handled
// (the close has run on this thread) and must not reach the host; answer is the reply the sender
// waits for.
bool AnswerRemovalClose(UINT message, WPARAM wParam, LRESULT &answer);
