#include "log_hook.h"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace {

struct Registration {
    LogCallback callback = nullptr;
    void *context = nullptr;
    int32_t level = UVCCAM_LOG_OFF;
};

// Two slots: a registration replaces the one in use by filling the other, switching to it, and
// waiting for the calls that still run on the old one. A writer counts itself into the slot it
// uses, then checks that the slot is still the one in use; a registration switches first, then
// waits for the count of the old slot. Either the writer sees the switch and leaves the slot, or
// the registration sees the writer and waits for it. Nothing here holds a lock while the host's
// callback runs, so a callback may call the library on any thread.
Registration g_slots[2];
std::atomic<int> g_current{-1}; // the slot in use, -1 none
std::atomic<int> g_users[2] = {0, 0};
std::mutex g_registering;

// The slot this thread's callback runs on now (-1 outside it): its own lines go to the debugger
// only, and a registration it makes is refused instead of waiting for itself.
thread_local int t_inCallback = -1;

void Deliver(int32_t level, const wchar_t *text)
{
    if (t_inCallback >= 0)
        return;
    for (;;) {
        const int slot = g_current.load();
        if (slot < 0)
            return;
        g_users[slot].fetch_add(1);
        if (g_current.load() != slot) {
            g_users[slot].fetch_sub(1);
            continue;
        }
        const Registration &registration = g_slots[slot];
        if (registration.callback != nullptr && level <= registration.level) {
            // The host reads the last-error code the library's own call left.
            const DWORD lastError = GetLastError();
            t_inCallback = slot;
            try {
                registration.callback(registration.context, level, text);
            } catch (...) {
                // Nothing the host's callback throws may unwind the library.
            }
            t_inCallback = -1;
            SetLastError(lastError);
        }
        g_users[slot].fetch_sub(1);
        return;
    }
}

void WaitUntilUnused(int slot)
{
    while (g_users[slot].load() != 0)
        SwitchToThread();
}

} // namespace

void WriteToDebugger(const wchar_t *text)
{
    OutputDebugStringW(text);
    if (g_current.load(std::memory_order_relaxed) >= 0)
        Deliver(UVCCAM_LOG_ALL, text);
}

void PassToLogCallback(int32_t level, const wchar_t *text)
{
    if (g_current.load(std::memory_order_relaxed) >= 0)
        Deliver(level, text);
}

int32_t RegisterLogCallback(LogCallback callback, void *context, int32_t level)
{
    if (level < UVCCAM_LOG_OFF || level > UVCCAM_LOG_ALL || t_inCallback >= 0)
        return UVCCAM_FAILED;
    std::lock_guard<std::mutex> lock(g_registering);
    const int old = g_current.load();
    const int next = old == 0 ? 1 : 0;
    // Writers that counted themselves into the unused slot leave it at once.
    WaitUntilUnused(next);
    g_slots[next] = {callback, context, level};
    const bool none = callback == nullptr || level == UVCCAM_LOG_OFF;
    g_current.store(none ? -1 : next);
    if (old >= 0)
        WaitUntilUnused(old);
    return UVCCAM_OK;
}
