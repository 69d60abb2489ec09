#include "frame_callback_thread.h"

#include <atomic>

namespace {
thread_local int t_insideFrameCallback = 0;
std::atomic<void (*)()> g_afterFrameCallback{nullptr};
} // namespace

bool InsideFrameCallback() { return t_insideFrameCallback > 0; }

FrameCallbackScope::FrameCallbackScope() { ++t_insideFrameCallback; }

FrameCallbackScope::~FrameCallbackScope()
{
    if (--t_insideFrameCallback == 0) {
        if (void (*hook)() = g_afterFrameCallback.load())
            hook();
    }
}

void SetAfterFrameCallbackHook(void (*hook)()) { g_afterFrameCallback.store(hook); }
