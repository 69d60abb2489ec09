/*
 * Waits on a second thread for the guarded scope to end and, when the limit passes first, ends the
 * whole process with exit code 3. The destructor signals and then joins, so the thread never
 * outlives the object it reads.
 */
#include "watchdog.h"

#include <cstdio>

Watchdog::Watchdog(std::string what, DWORD timeoutMs) : what_(std::move(what)), timeoutMs_(timeoutMs)
{
    done_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
}

Watchdog::~Watchdog()
{
    SetEvent(done_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(done_);
}

DWORD WINAPI Watchdog::Watch(LPVOID self)
{
    auto *watchdog = static_cast<Watchdog *>(self);
    if (WaitForSingleObject(watchdog->done_, watchdog->timeoutMs_) == WAIT_OBJECT_0)
        return 0;
    std::fprintf(stdout, "[  FAILED  ] watchdog: %s did not end within %lu ms (a deadlock)\n",
                 watchdog->what_.c_str(), static_cast<unsigned long>(watchdog->timeoutMs_));
    // TerminateProcess does not flush C streams, so the message could be lost without this.
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);
    return 1;
}
