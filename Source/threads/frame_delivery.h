// The delivery thread: the host's FrameCallback runs on this thread of the library's, never on a
// graph's streaming thread and never under a lock of the library's (see README.md in this folder).
//
// A streaming thread that waited for the host could not be stopped by a host thread that holds
// the API lock while the host's callback waits for that lock: the still is copied off the
// streaming thread instead, which then goes on at once.
#pragma once

#include <windows.h>

#include <cstdint>

#include "uvccam.h"

// Most stills that wait for the FrameCallback; a still that comes while that many wait is dropped,
// with one line of debugger output.
constexpr size_t kMaxWaitingStills = 8;

// Who a still goes to: the flat API's FrameCallback, or a camera handle's still callback with its
// context.
struct StillTarget {
    FrameCallback frame = nullptr;
    CameraStillCallback still = nullptr;
    void *context = nullptr;
    CameraHandle handle = nullptr;
};

// On a streaming thread: copies the still into a buffer of the library's (kept and reused) and
// queues it for target, tied to the camera of openSerial. Never waits for the host. False when
// the still was dropped.
bool QueueStill(const StillTarget &target, const BYTE *bytes, long length, unsigned openSerial);

// After the close of the camera of openSerial: the close's export returns once every still that
// camera delivered has been handed to the FrameCallback and the callback has returned, so that no
// FrameCallback of a closed camera runs after the host has been told it is closed. The wait runs
// once this thread has given the API lock back (the callback may call the library), handles the
// messages other threads send this thread (the callback may send to the host's windows), and
// lasts at most kStillWaitMs. On the delivery thread itself it does nothing.
void AwaitStillsAfterClose(unsigned openSerial);
constexpr DWORD kStillWaitMs = 5000;

// True on the delivery thread while it is inside the host's FrameCallback.
bool InsideFrameCallback();
