#include "api_lock.h"

namespace {
// Plain values: a thread-local with a destructor makes every thread that calls an export register
// it with the C runtime, and under 64-bit Wine the process's exit can then wait for good.
thread_local int t_holds = 0;
constexpr int kAfterUnlockRoutines = 4; // more than the library has kinds of such work
thread_local AfterUnlockRoutine t_afterUnlock[kAfterUnlockRoutines] = {};

void RunAfterUnlock()
{
    // A routine may take the lock again and ask for more: each runs with the lock given back.
    for (int i = 0; i < kAfterUnlockRoutines; ++i) {
        if (AfterUnlockRoutine routine = t_afterUnlock[i]) {
            t_afterUnlock[i] = nullptr;
            routine();
            i = -1;
        }
    }
}
} // namespace

std::recursive_mutex &ApiLock()
{
    // Never destroyed: threads of the platform may still be inside the library at process exit.
    static std::recursive_mutex *const lock = new std::recursive_mutex;
    return *lock;
}

ApiLockGuard::ApiLockGuard(std::recursive_mutex &lock) : lock_(lock)
{
    lock_.lock();
    ++t_holds;
}

ApiLockGuard::~ApiLockGuard()
{
    const bool last = --t_holds == 0;
    lock_.unlock();
    if (last)
        RunAfterUnlock();
}

bool ThisThreadHoldsApiLock() { return t_holds > 0; }

void RunOnceUnlocked(AfterUnlockRoutine routine)
{
    if (t_holds == 0) {
        routine();
        return;
    }
    for (AfterUnlockRoutine &slot : t_afterUnlock) {
        if (slot == routine)
            return;
        if (slot == nullptr) {
            slot = routine;
            return;
        }
    }
    // More kinds than slots: at once, as a thread outside the lock would. The library has two.
    routine();
}
