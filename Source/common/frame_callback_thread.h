// The host's FrameCallback runs on the graph's streaming thread. An export that stops, rebuilds
// or releases the graph would wait there for that very thread to end: such calls are recognised
// by this thread's mark.
#pragma once

#include <cstdint>
#include <functional>

// True on a thread that is inside the host's FrameCallback now.
bool InsideFrameCallback();

// Marks this thread as inside the FrameCallback for as long as it lives.
class FrameCallbackScope {
public:
    FrameCallbackScope();
    ~FrameCallbackScope();
    FrameCallbackScope(const FrameCallbackScope &) = delete;
    FrameCallbackScope &operator=(const FrameCallbackScope &) = delete;
};

// Runs on the streaming thread each time the FrameCallback has returned. Set once at load.
void SetAfterFrameCallbackHook(void (*hook)());

// Graph exports called inside the FrameCallback are handed to the device's thread instead, and
// run there once the callback has returned, with the statuses a direct call gives.
// precheck: the export's answer from its checks that need no graph (-2, -4, -1), or 0. A non-zero
// precheck is answered at once. Otherwise work is queued for the device's thread and the answer is
// 0; -1 with one line naming the export when that thread has no library window.
int32_t HandOverFromFrameCallback(const wchar_t *exportName, int32_t precheck,
                                  std::function<void()> work);

// Queues work for the device's thread: false when it has no window to run it. Set once at load
// (the static library's tests run without it, and every hand-over then answers -1).
using DeviceThreadHandOff = bool (*)(std::function<void()> work);
void SetDeviceThreadHandOff(DeviceThreadHandOff handOff);
