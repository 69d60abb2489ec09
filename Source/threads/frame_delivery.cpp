#include "frame_delivery.h"

#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "api_lock.h"
#include "debug_log.h"
#include "hand_over.h"

namespace {

struct Still {
    FrameCallback callback = nullptr;
    unsigned openSerial = 0;
    std::vector<BYTE> bytes;
};

// A host thread waiting for the stills of one camera, woken after every delivery.
struct Waiter {
    unsigned openSerial;
    HANDLE woken;
};

// The stills on their way to the host. Never destroyed: the delivery thread lives to the end of
// the process.
struct Delivery {
    std::mutex lock; // a leaf
    std::deque<Still> waiting;
    std::vector<std::vector<BYTE>> spare; // buffers of delivered stills, kept for the next ones
    bool delivering = false;
    unsigned deliveringSerial = 0;
    std::vector<Waiter> waiters;
    HANDLE wake = nullptr; // auto-reset: a still waits
    DWORD thread = 0;
};

Delivery &TheDelivery()
{
    static Delivery *const delivery = new Delivery;
    return *delivery;
}

thread_local int t_insideFrameCallback = 0;
thread_local unsigned t_closedSerial = 0;

// While it lives this thread is inside the FrameCallback; at its end the work the host handed to
// other threads from inside it may run.
class FrameCallbackScope {
public:
    FrameCallbackScope() { ++t_insideFrameCallback; }
    ~FrameCallbackScope()
    {
        if (--t_insideFrameCallback == 0)
            ReleaseWorkHandedInFrameCallback();
    }
    FrameCallbackScope(const FrameCallbackScope &) = delete;
    FrameCallbackScope &operator=(const FrameCallbackScope &) = delete;
};

bool StillsOfCameraPending(const Delivery &delivery, unsigned openSerial)
{
    if (delivery.delivering && delivery.deliveringSerial == openSerial)
        return true;
    for (const Still &still : delivery.waiting) {
        if (still.openSerial == openSerial)
            return true;
    }
    return false;
}

void Deliver(Still &still)
{
    int32_t count = static_cast<int32_t>(still.bytes.size());
    try {
        FrameCallbackScope scope;
        still.callback(still.bytes.data(), &count);
    } catch (...) {
        WriteDirect(L"Exception BufferCB....\r\n");
    }
}

// Handles what waits in this thread's message queue: the host's callback may have made windows or
// entered an apartment here, and either needs its messages handled.
void HandleMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

DWORD WINAPI DeliveryThreadProc(LPVOID)
{
    Delivery &delivery = TheDelivery();
    for (;;) {
        Still still;
        {
            std::lock_guard<std::mutex> lock(delivery.lock);
            if (!delivery.waiting.empty()) {
                still = std::move(delivery.waiting.front());
                delivery.waiting.pop_front();
                delivery.delivering = true;
                delivery.deliveringSerial = still.openSerial;
            }
        }
        if (still.callback == nullptr) {
            MsgWaitForMultipleObjectsEx(1, &delivery.wake, INFINITE, QS_ALLINPUT,
                                        MWMO_INPUTAVAILABLE);
            HandleMessages();
            continue;
        }
        Deliver(still);
        std::vector<HANDLE> woken;
        {
            std::lock_guard<std::mutex> lock(delivery.lock);
            delivery.delivering = false;
            if (delivery.spare.size() < kMaxWaitingStills) {
                still.bytes.clear();
                delivery.spare.push_back(std::move(still.bytes));
            }
            for (const Waiter &waiter : delivery.waiters)
                woken.push_back(waiter.woken);
        }
        for (HANDLE event : woken)
            SetEvent(event);
    }
}

// Starts the thread the first time a still comes; false when it cannot be started.
bool DeliveryThreadRuns(Delivery &delivery)
{
    static const bool started = [&delivery] {
        delivery.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (delivery.wake == nullptr)
            return false;
        HANDLE thread = CreateThread(nullptr, 0, DeliveryThreadProc, nullptr, 0, &delivery.thread);
        if (thread == nullptr)
            return false;
        CloseHandle(thread);
        return true;
    }();
    return started;
}

// Handles what other threads send this thread until the event is set or the time has passed.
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

void AwaitClosedCameraStills()
{
    const unsigned openSerial = t_closedSerial;
    Delivery &delivery = TheDelivery();
    if (GetCurrentThreadId() == delivery.thread)
        return;
    HANDLE woken = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (woken == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(delivery.lock);
        delivery.waiters.push_back({openSerial, woken});
    }
    const DWORD deadline = GetTickCount() + kStillWaitMs;
    bool pending = true;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(delivery.lock);
            pending = StillsOfCameraPending(delivery, openSerial);
        }
        if (!pending || !WaitHandlingSentMessages(woken, deadline))
            break;
    }
    {
        std::lock_guard<std::mutex> lock(delivery.lock);
        for (auto it = delivery.waiters.begin(); it != delivery.waiters.end(); ++it) {
            if (it->woken == woken) {
                delivery.waiters.erase(it);
                break;
            }
        }
    }
    CloseHandle(woken);
    if (pending)
        DebugLog(1, L"DeinitializeDevice: the FrameCallback did not return within %d ms",
                 static_cast<int>(kStillWaitMs));
}

} // namespace

bool QueueStill(FrameCallback callback, const BYTE *bytes, long length, unsigned openSerial)
{
    Delivery &delivery = TheDelivery();
    if (callback == nullptr || length <= 0 || !DeliveryThreadRuns(delivery))
        return false;
    Still still;
    still.callback = callback;
    still.openSerial = openSerial;
    size_t waiting = 0;
    {
        std::lock_guard<std::mutex> lock(delivery.lock);
        waiting = delivery.waiting.size();
        if (waiting < kMaxWaitingStills && !delivery.spare.empty()) {
            still.bytes = std::move(delivery.spare.back());
            delivery.spare.pop_back();
        }
    }
    if (waiting >= kMaxWaitingStills) {
        DebugLog(1, L"BufferCB: %d stills wait for the FrameCallback; this one is dropped",
                 static_cast<int>(waiting));
        return false;
    }
    // Copied outside the lock: the delivery thread is not held up by a large still. A buffer
    // kept from an earlier still of the same size needs no allocation.
    still.bytes.assign(bytes, bytes + length);
    {
        std::lock_guard<std::mutex> lock(delivery.lock);
        delivery.waiting.push_back(std::move(still));
    }
    SetEvent(delivery.wake);
    return true;
}

void AwaitStillsAfterClose(unsigned openSerial)
{
    t_closedSerial = openSerial;
    RunOnceUnlocked(AwaitClosedCameraStills);
}

bool InsideFrameCallback() { return t_insideFrameCallback > 0; }
