#include "delivery_queue.h"

#include "hand_over.h"

namespace {
thread_local int t_insideCallback = 0;

// Handles what waits in this thread's message queue: a host callback may have made windows or
// entered an apartment on this thread, and either needs its messages handled.
void HandleMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Handles what other threads send this thread until the event is set or the deadline passes.
bool WaitHandlingSentMessages(HANDLE event, DWORD deadline)
{
    for (;;) {
        const DWORD now = GetTickCount();
        if (static_cast<LONG>(deadline - now) <= 0)
            return false;
        const DWORD result =
            MsgWaitForMultipleObjectsEx(1, &event, deadline - now, QS_SENDMESSAGE, 0);
        if (result == WAIT_OBJECT_0)
            return true;
        if (result != WAIT_OBJECT_0 + 1)
            return false;
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}
} // namespace

bool DeliveryThread::InsideCallback() { return t_insideCallback > 0; }

DeliveryThread::~DeliveryThread()
{
    if (wake_ != nullptr)
        CloseHandle(wake_);
}

bool DeliveryThread::Start()
{
    std::lock_guard<std::mutex> lock(lock_);
    if (thread_ != nullptr)
        return true;
    if (stopping_)
        return false;
    if (wake_ == nullptr)
        wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (wake_ == nullptr)
        return false;
    thread_ = CreateThread(nullptr, 0, ThreadProc, this, 0, &threadId_);
    return thread_ != nullptr;
}

bool DeliveryThread::Stop()
{
    HANDLE thread = nullptr;
    {
        std::lock_guard<std::mutex> lock(lock_);
        stopping_ = true;
        // Its own thread cannot wait for itself: the handle stays for a later Stop to wait on.
        if (thread_ != nullptr && GetCurrentThreadId() == threadId_)
            return false;
        thread = thread_;
        thread_ = nullptr;
    }
    if (thread == nullptr)
        return true;
    SetEvent(wake_);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return true;
}

DWORD WINAPI DeliveryThread::ThreadProc(LPVOID self)
{
    auto *delivery = static_cast<DeliveryThread *>(self);
    for (;;) {
        if (delivery->DeliverNext())
            continue;
        {
            std::lock_guard<std::mutex> lock(delivery->lock_);
            if (delivery->stopping_)
                return 0;
        }
        MsgWaitForMultipleObjectsEx(1, &delivery->wake_, INFINITE, QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
        HandleMessages();
    }
}

void DeliveryThread::WakeWaiters()
{
    std::lock_guard<std::mutex> lock(lock_);
    for (HANDLE waiter : waiters_)
        SetEvent(waiter);
}

void DeliveryThread::RunAsCallback(const std::function<void()> &callback)
{
    ++t_insideCallback;
    try {
        callback();
    } catch (...) {
        // Each queue's deliver writes what the host's callback threw; nothing unwinds the thread.
    }
    if (--t_insideCallback == 0)
        ReleaseWorkHandedInFrameCallback();
}

bool DeliveryThread::AwaitWhile(const std::function<bool()> &pending, DWORD timeoutMs)
{
    if (GetCurrentThreadId() == threadId_)
        return false; // the callback would wait for itself
    HANDLE woken = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (woken == nullptr)
        return false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        waiters_.push_back(woken);
    }
    const DWORD deadline = GetTickCount() + timeoutMs;
    bool stillPending = true;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(lock_);
            stillPending = pending();
        }
        if (!stillPending || !WaitHandlingSentMessages(woken, deadline))
            break;
    }
    {
        std::lock_guard<std::mutex> lock(lock_);
        for (auto it = waiters_.begin(); it != waiters_.end(); ++it) {
            if (*it == woken) {
                waiters_.erase(it);
                break;
            }
        }
    }
    CloseHandle(woken);
    return !stillPending;
}
