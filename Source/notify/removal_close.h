// The close of the open camera after it was unplugged, from the removal the notification thread
// heard to the device-close sequence.
//
// The graph objects live in the apartment of the thread that opened the camera, so the close runs
// there, never on the notification thread: the notification thread sends a private message to the
// host window when that window runs the library's procedure (DeviceStatusProc) on that thread,
// else (or when a procedure put above it drops the message) to the library's own window on that
// thread. A thread inside an export holds the close as a hand-over behind the status it heard
// first; when it has not begun the close kHeldCloseGraceMs later (it stopped handling its
// messages), the camera is marked closed instead, as it is at once when no window on that thread
// can take the close, and that thread's next export or drain releases the graph. The device-close
// routines belong to the device lifecycle, which registers them at library load.
#pragma once

#include <windows.h>

#include "hand_over.h"

struct Camera;
using DeviceCloseRoutine = void (*)(Camera &camera);

// Registers the device-close sequence the removal close runs.
void SetRemovalCloseRoutine(DeviceCloseRoutine close);
// Registers what marks the device closed when no window on its thread takes the close.
void SetRemovalMarkClosedRoutine(DeviceCloseRoutine markClosed);

// After the host heard of a removal that left openSerial (camera.deviceOpenSerial) as it was: has the
// camera closed on its thread. Never called under the API lock: the windows' thread may be
// waiting for it.
void CloseAfterRemoval(unsigned openSerial);

// The private close message (wParam: the open serial) and the replies of the library's window
// procedures: the close has run, or waits on the window's thread.
UINT RemovalCloseMessage();
constexpr LRESULT kRemovalCloseDone = 0x75766363;
constexpr LRESULT kRemovalCloseHeld = 0x75766368;
constexpr DWORD kHeldCloseGraceMs = 2000;

// Runs the close on the calling thread, only while the device opened with openSerial is still
// open, still removed and the status still says so: a host that changed the status while it
// handled the removal (StopPreview stores 4) keeps the device open and closes it itself.
// Answers kRemovalCloseDone.
LRESULT RunRemovalClose(unsigned openSerial);

// On the device's thread, inside an export: queues the close for that thread (here) and arms the
// fallback. Answers kRemovalCloseHeld, or kRemovalCloseDone when it could not be queued and ran.
LRESULT HoldRemovalClose(unsigned openSerial, const HandOverTarget &here);
