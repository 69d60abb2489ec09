/*
 * Marks the thread that is inside the host's callback and passes graph work from it to another
 * thread through a hand-off function set at load. The mark is a count per thread, so other threads
 * are unaffected.
 */
#include "frame_callback_thread.h"

#include <atomic>
#include <utility>

#include "debug_log.h"
#include "uvccam.h"

namespace {
thread_local int t_insideFrameCallback = 0;
std::atomic<void (*)()> g_afterFrameCallback{nullptr};
std::atomic<DeviceThreadHandOff> g_handOff{nullptr};
} // namespace

bool InsideFrameCallback() { return t_insideFrameCallback > 0; }

FrameCallbackScope::FrameCallbackScope() { ++t_insideFrameCallback; }

FrameCallbackScope::~FrameCallbackScope()
{
    // The mark is gone before the hook runs, so InsideFrameCallback is already false for what the
    // hook does.
    if (--t_insideFrameCallback == 0) {
        if (void (*hook)() = g_afterFrameCallback.load())
            hook();
    }
}

void SetAfterFrameCallbackHook(void (*hook)()) { g_afterFrameCallback.store(hook); }

void SetDeviceThreadHandOff(DeviceThreadHandOff handOff) { g_handOff.store(handOff); }

int32_t HandOverFromFrameCallback(const wchar_t *exportName, int32_t precheck,
                                  std::function<void()> work)
{
    if (precheck != UVCCAM_OK)
        return precheck;
    try {
        // Loaded once, so the pointer tested is the pointer called.
        const DeviceThreadHandOff handOff = g_handOff.load();
        if (handOff != nullptr && handOff(std::move(work)))
            return UVCCAM_OK;
        DebugLog(1, L"%s inside FrameCallback: no window on the device's thread to hand it to",
                 exportName);
    } catch (...) {
    }
    // Reached when no hand-off is set, when it refuses the work, and when anything above throws;
    // no exception gets out to the streaming thread.
    return UVCCAM_FAILED;
}
