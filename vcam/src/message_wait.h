// Waiting on a handle without blocking messages sent to this thread's windows.
#pragma once

#include <windows.h>

namespace vcam {

// Waits until handle is signalled. Messages that other threads send to windows of this thread
// meanwhile are handled (a streaming thread may be inside a call that sends one, for example a
// renderer drawing into a window of the thread that stops the graph); posted messages stay queued.
void WaitHandlingSentMessages(HANDLE handle);

// Handles the messages other threads send to this thread's windows until at least one has been
// handled or ms passed.
void HandleSentMessagesFor(DWORD ms);

} // namespace vcam
