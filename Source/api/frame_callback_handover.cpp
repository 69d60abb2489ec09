/*
 * Turns a graph call made on the streaming thread into queued work, answering before that work has
 * run.
 */
#include "frame_callback_handover.h"

#include <utility>

#include "debug_log.h"
#include "held_messages.h"
#include "uvccam.h"

int32_t HandOverFromFrameCallback(const wchar_t *exportName, int32_t precheck,
                                  std::function<void()> work)
{
    if (precheck != UVCCAM_OK)
        return precheck;
    try {
        if (HandToDeviceThread(std::move(work)))
            return UVCCAM_OK;
        DebugLog(1, L"%s inside FrameCallback: no window on the device's thread to hand it to",
                 exportName);
    } catch (...) {
    }
    // Also the answer when queueing throws, so no exception leaves this function.
    return UVCCAM_FAILED;
}
