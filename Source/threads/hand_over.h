// The hand-over: the one way the library has work run later on a given thread (see README.md in
// this folder). A status or a removal close that another thread sends while this thread is inside
// an export, a graph export called inside the FrameCallback, a graph a removal left to release:
// each is an item queued for the thread it must run on, in the order it came, tied to the camera
// it belongs to, and run by that thread once it is outside the library's exports.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

// The thread work must run on, and the library's window on it that hears the drain message.
struct HandOverTarget {
    DWORD thread = 0;
    HWND window = nullptr;
};

// True when window is a library window of this process that lives on thread: a handle that
// outlived its thread, and may since name another window, does not pass.
bool IsLiveTarget(const HandOverTarget &target);

using HandOverWork = std::function<void()>;
using HandOverId = uint32_t; // 0: nothing was queued

enum class HandOverRun {
    // When the thread handles its drain message, outside every export: what the host sees.
    OnDrain,
    // Also at the start of the thread's next outermost export: library-internal work the host
    // never sees, for a thread that calls the library but may never handle its messages.
    OnDrainOrExportEntry,
};

// Most items that wait for one thread: a thread that stopped handling its messages holds no more.
constexpr size_t kMaxHandOversPerThread = 64;

// Queues work for target.thread behind what waits there already. openSerial ties it to the camera
// of that open (camera.deviceOpenSerial; 0: to none): the work is dropped when that camera has been
// closed and another opened before it runs, and runs under the API lock when it is tied. Posts the
// thread's drain message, unless that thread is the caller and inside an export or a drain (its
// end posts or takes it). Answers 0, and queues nothing, when an OnDrain target is not live or the
// thread has kMaxHandOversPerThread items waiting.
HandOverId HandOver(const HandOverTarget &target, unsigned openSerial, HandOverWork work,
                    HandOverRun when = HandOverRun::OnDrain);

// Takes back an item while its thread has not begun a drain since the item was queued (a thread
// that stopped handling its messages): true when the item never will run.
bool TakeBackHandOver(HandOverId id);

// True while this thread has handed work waiting or is running it: a message from another thread
// that comes now must queue behind it, so that the order holds.
bool HandedWorkWaitsHere();

// The drain: the message that has a thread run its items, and what the library's window
// procedures do with it. Inside an export or a running drain it does nothing: the export's end
// posts it again, the running drain goes on until no item is left, new ones included.
UINT HandOverDrainMessage();
void RunHandedWork();

// For ExportScope: at the outermost entry and when the outermost export returns.
void RunHandedWorkAtExportEntry() noexcept;
void PostDrainIfWorkWaits() noexcept;

// Graph exports called inside the FrameCallback (StopPreview, DeinitializeDevice,
// SetImageProperty, DeinitializeDShow): precheck is the answer of the export's checks that need no
// graph (-2, -4, -1), or 0. A non-zero precheck is answered at once. Otherwise work is queued for
// the thread that opened the camera (tied to openSerial), released when the FrameCallback has
// returned, and the answer is 0; -1 with one line naming the export when that thread has no live
// library window.
int32_t HandOverFromFrameCallback(const wchar_t *exportName, int32_t precheck,
                                  unsigned openSerial, HandOverWork work);

// At the end of the FrameCallback on the calling thread: its handed work may run now.
void ReleaseWorkHandedInFrameCallback() noexcept;
