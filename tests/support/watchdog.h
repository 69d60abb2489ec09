// Ends the test program with a failure when a scope it guards has not ended in time: a deadlock
// shows as a failed test with its name instead of a suite that hangs until CTest's time-out.
#pragma once

#include <windows.h>

#include <string>

class Watchdog {
public:
    Watchdog(std::string what, DWORD timeoutMs);
    ~Watchdog();
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    static DWORD WINAPI Watch(LPVOID self);
    std::string what_;
    DWORD timeoutMs_;
    HANDLE done_ = nullptr;
    HANDLE thread_ = nullptr;
};
