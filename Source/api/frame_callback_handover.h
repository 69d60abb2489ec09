// Graph exports called inside the FrameCallback. That callback runs on the graph's streaming
// thread, and stopping, rebuilding or releasing the graph waits for that thread to end: the call
// would never return. Such a call is handed to the device's thread instead and runs there once
// the callback has returned, with the statuses a direct call gives.
#pragma once

#include <cstdint>
#include <functional>

#include "frame_callback_thread.h"

// precheck: the export's answer from its checks that need no graph (-2, -4, -1), or 0. A non-zero
// precheck is answered at once. Otherwise work is queued for the device's thread and the answer is
// 0; -1 with one line naming the export when that thread has no library window.
int32_t HandOverFromFrameCallback(const wchar_t *exportName, int32_t precheck,
                                  std::function<void()> work);
