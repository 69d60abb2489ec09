// The host's FrameCallback runs on the graph's streaming thread. An export that stops, rebuilds
// or releases the graph would wait there for that very thread to end: such calls are recognised
// by this thread's mark.
#pragma once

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
