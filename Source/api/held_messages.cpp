#include "held_messages.h"

#include <deque>
#include <mutex>
#include <type_traits>
#include <utility>

#include "export_scope.h"
#include "library_state.h"
#include "library_window.h"
#include "removal_close.h"

namespace {

struct HeldMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// This thread's held messages, oldest first: a fixed ring, so that the thread-local needs no
// destructor. (One with a destructor makes every thread that calls an export register it with the
// C runtime, and under 64-bit Wine the process's exit can then wait for good.)
class HeldQueue {
public:
    static constexpr size_t kCapacity = 64;
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == kCapacity; }
    const HeldMessage &front() const { return items_[first_]; }
    void push_back(const HeldMessage &held) { items_[(first_ + count_++) % kCapacity] = held; }
    void pop_front()
    {
        first_ = (first_ + 1) % kCapacity;
        --count_;
    }

private:
    HeldMessage items_[kCapacity];
    size_t first_;
    size_t count_;
};
static_assert(std::is_trivially_destructible_v<HeldQueue>);
thread_local HeldQueue t_held{};
thread_local bool t_drainPosted = false;
thread_local bool t_draining = false;

// Work handed over from the FrameCallback, for the device's thread.
std::mutex g_handedLock;
std::deque<std::function<void()>> g_handed;

UINT DrainMessage()
{
    static const UINT message = RegisterWindowMessageW(L"uvccam.RunWaitingWork");
    return message;
}

bool IsStatusMessage(UINT message, WPARAM wParam)
{
    return message == WM_COMMAND && LOWORD(wParam) == UVCCAM_STATUS_COMMAND_ID;
}

bool SentByAnotherThread()
{
    return (InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_REPLIED)) == ISMEX_SEND;
}

bool HandedWorkWaits()
{
    std::lock_guard<std::mutex> lock(g_handedLock);
    return !g_handed.empty();
}

void PostDrain(HWND window)
{
    if (window != nullptr && PostMessageW(window, DrainMessage(), 0, 0))
        t_drainPosted = true;
}

// Where this thread's drain goes: its library window, else the window of the oldest held message
// (the host window, whose procedure is the library's).
HWND DrainWindow()
{
    HWND own = ThisThreadLibraryWindow();
    if (own != nullptr)
        return own;
    return t_held.empty() ? nullptr : t_held.front().window;
}

void Replay(const HeldMessage &held)
{
    if (held.message == RemovalCloseMessage()) {
        RunRemovalClose(static_cast<unsigned>(held.wParam));
        return;
    }
    // Through the window's whole chain again, as the sender's message would have gone.
    if (IsWindow(held.window))
        SendMessageW(held.window, held.message, held.wParam, held.lParam);
}

std::function<void()> TakeHandedWork()
{
    std::lock_guard<std::mutex> lock(g_handedLock);
    if (g_handed.empty())
        return {};
    std::function<void()> work = std::move(g_handed.front());
    g_handed.pop_front();
    return work;
}

bool HoldBack(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT &answer)
{
    if (!IsStatusMessage(message, wParam) && message != RemovalCloseMessage())
        return false;
    // Statuses 3 and 4 and the host's own sends on this thread still arrive at once; so does
    // another thread's message when nothing waits and no export runs here. One that comes while
    // earlier ones wait queues behind them, so the order holds.
    if (!SentByAnotherThread() || (ExportDepth() == 0 && t_held.empty()))
        return false;
    // Sixty-four messages held during one export: the next ones are handled at once, as they
    // were before messages were held.
    if (t_held.full())
        return false;
    t_held.push_back({window, message, wParam, lParam});
    if (ExportDepth() == 0 && !t_drainPosted && !t_draining)
        PostDrain(DrainWindow());
    answer = message == RemovalCloseMessage() ? kRemovalCloseDone : 0;
    return true;
}

void RunWaitingWork()
{
    t_drainPosted = false;
    // Inside an export (a wait that handles posted messages too) or inside an earlier drain: the
    // outermost export, or the drain running, takes them in turn.
    if (ExportDepth() > 0 || t_draining)
        return;
    t_draining = true;
    while (!t_held.empty()) {
        const HeldMessage held = t_held.front();
        t_held.pop_front();
        Replay(held);
    }
    if (GetCurrentThreadId() == g_deviceOwnerThread.load()) {
        while (std::function<void()> work = TakeHandedWork())
            work();
    }
    t_draining = false;
}

} // namespace

bool TakeLibraryMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                        LRESULT &answer)
{
    if (HoldBack(window, message, wParam, lParam, answer))
        return true;
    if (message == DrainMessage()) {
        RunWaitingWork();
        answer = 0;
        return true;
    }
    // The close after the open camera was unplugged, on the thread whose apartment holds the
    // graph; the host never sees its message.
    if (message == RemovalCloseMessage()) {
        RunRemovalClose(static_cast<unsigned>(wParam));
        answer = kRemovalCloseDone;
        return true;
    }
    return false;
}

bool HandToDeviceThread(std::function<void()> work)
{
    if (!IsWindow(g_hOpenerWnd.load()))
        return false;
    std::lock_guard<std::mutex> lock(g_handedLock);
    g_handed.push_back(std::move(work));
    return true;
}

void PostDrainAfterExport()
{
    if (t_drainPosted || t_draining)
        return;
    const bool handed =
        GetCurrentThreadId() == g_deviceOwnerThread.load() && HandedWorkWaits();
    if (!t_held.empty() || handed)
        PostDrain(DrainWindow());
}

void PostDrainAfterFrameCallback()
{
    if (HandedWorkWaits())
        PostMessageW(g_hOpenerWnd.load(), DrainMessage(), 0, 0);
}
