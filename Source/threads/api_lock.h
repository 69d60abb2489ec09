// The library's one lock. See README.md in this folder for the whole thread model.
//
// It serialises every export and the close that follows the removal of the open camera, so the
// device state, the graph objects and the extension-unit channel's shared request and buffer are
// never used by two threads at once. Recursive: the host's status callback runs inside the export
// that sends status 3 or 4, with the lock held, and may call exports on the same thread.
//
// Lock order: the API lock first; every other lock of the library (the hand-over queue, the
// still queue, ...) is a leaf, held only for a few instructions, never while calling the host,
// COM, SendMessage or a wait, and never while taking the API lock.
#pragma once

#include <mutex>

std::recursive_mutex &ApiLock();

// Holds the API lock for as long as it lives, and counts the holds of this thread.
class ApiLockGuard {
public:
    explicit ApiLockGuard(std::recursive_mutex &lock);
    ~ApiLockGuard();
    ApiLockGuard(const ApiLockGuard &) = delete;
    ApiLockGuard &operator=(const ApiLockGuard &) = delete;

private:
    std::recursive_mutex &lock_;
};

// True while the calling thread holds the API lock.
bool ThisThreadHoldsApiLock();

// Work that waits for another thread which may take the API lock (the wait for the FrameCallback
// after a close): run at once when this thread holds no API lock, otherwise when it gives its last
// hold back. A routine asked for twice before that runs once.
using AfterUnlockRoutine = void (*)();
void RunOnceUnlocked(AfterUnlockRoutine routine);
