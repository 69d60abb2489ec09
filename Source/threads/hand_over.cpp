#include "hand_over.h"

#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "api_lock.h"
#include "camera_registry.h"
#include "debug_log.h"
#include "export_scope.h"
#include "guarded_call.h"
#include "library_state.h"
#include "uvccam.h"

namespace {

struct Item {
    HandOverId id;
    HandOverTarget target;
    unsigned openSerial;
    HandOverWork work;
    HandOverRun when;
    // Handed inside the FrameCallback on this thread, which has not returned yet: the item waits,
    // and so does everything behind it on its target thread.
    DWORD heldByCallbackOn;
    // The drains its thread had begun when it was queued.
    uint32_t drainsBefore;
};

// One queue for every thread, oldest first. Never destroyed: at process exit the platform's
// threads may still be inside the library.
struct Queue {
    std::mutex lock; // a leaf: held only to look at and change the items
    std::deque<Item> items;
    HandOverId lastId = 0;
    std::vector<std::pair<DWORD, uint32_t>> drains; // the drains each thread has begun
};
Queue &TheQueue()
{
    static Queue *const queue = new Queue;
    return *queue;
}

thread_local bool t_draining = false;

uint32_t &DrainsOf(Queue &queue, DWORD thread)
{
    for (auto &entry : queue.drains) {
        if (entry.first == thread)
            return entry.second;
    }
    queue.drains.emplace_back(thread, 0);
    return queue.drains.back().second;
}

size_t WaitingFor(const Queue &queue, DWORD thread)
{
    size_t count = 0;
    for (const Item &item : queue.items)
        count += item.target.thread == thread ? 1 : 0;
    return count;
}

void PostDrain(HWND window)
{
    if (window != nullptr)
        PostMessageW(window, HandOverDrainMessage(), 0, 0);
}

// Whether the calling thread will take up its new item without a drain message: the export it is
// in posts one as it returns, the drain it runs goes on to it.
bool TakenUpHere(DWORD thread)
{
    return thread == GetCurrentThreadId() && (ExportDepth() > 0 || t_draining);
}

// Queues an item behind the thread's others: its id, or 0 when the thread has its most waiting.
HandOverId Enqueue(const HandOverTarget &target, unsigned openSerial, HandOverWork work,
                   HandOverRun when, DWORD heldByCallbackOn)
{
    Queue &queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.lock);
    if (WaitingFor(queue, target.thread) >= kMaxHandOversPerThread)
        return 0;
    if (++queue.lastId == 0)
        ++queue.lastId;
    queue.items.push_back({queue.lastId, target, openSerial, std::move(work), when,
                           heldByCallbackOn, DrainsOf(queue, target.thread)});
    return queue.lastId;
}

enum class Taking { Any, ExportEntryOnly };

// The first item of this thread that may run now, taken off the queue.
bool TakeNext(Taking taking, Item &next)
{
    Queue &queue = TheQueue();
    const DWORD thread = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(queue.lock);
    for (auto it = queue.items.begin(); it != queue.items.end(); ++it) {
        if (it->target.thread != thread)
            continue;
        if (taking == Taking::ExportEntryOnly) {
            // Library-internal work needs no order with what the host sees.
            if (it->when != HandOverRun::OnDrainOrExportEntry || it->heldByCallbackOn != 0)
                continue;
        } else if (it->heldByCallbackOn != 0) {
            return false; // the order holds: nothing behind it runs before it
        }
        next = std::move(*it);
        queue.items.erase(it);
        return true;
    }
    return false;
}

void Run(Item &item) noexcept
{
    try {
        if (item.openSerial == 0) {
            item.work();
            return;
        }
        // The look at the camera and the start of the work see the same camera: no other thread
        // can close it and open another in between.
        const std::shared_ptr<Camera> camera = CameraOfOpen(item.openSerial);
        if (camera == nullptr)
            return;
        ApiLockGuard lock(camera->lock);
        if (camera->deviceOpenSerial.load() == item.openSerial)
            item.work();
    } catch (...) {
        // The items are the library's own guarded calls; only a failed copy can throw here.
    }
}

} // namespace

bool IsLiveTarget(const HandOverTarget &target)
{
    DWORD process = 0;
    return target.window != nullptr && IsWindow(target.window) &&
           GetWindowThreadProcessId(target.window, &process) == target.thread &&
           process == GetCurrentProcessId() && g_libraryWindowClass.load() != 0 &&
           GetClassLongPtrW(target.window, GCW_ATOM) == g_libraryWindowClass.load();
}

HandOverId HandOver(const HandOverTarget &target, unsigned openSerial, HandOverWork work,
                    HandOverRun when)
{
    return CatchLogged(nullptr, HandOverId{0}, [&]() -> HandOverId {
        if (when == HandOverRun::OnDrain && !IsLiveTarget(target))
            return 0;
        const HandOverId id = Enqueue(target, openSerial, std::move(work), when, 0);
        if (id != 0 && !TakenUpHere(target.thread))
            PostDrain(target.window);
        return id;
    });
}

bool TakeBackHandOver(HandOverId id)
{
    Queue &queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.lock);
    for (auto it = queue.items.begin(); it != queue.items.end(); ++it) {
        if (it->id == id) {
            if (DrainsOf(queue, it->target.thread) != it->drainsBefore)
                return false; // its thread is on its way to it
            queue.items.erase(it);
            return true;
        }
    }
    return false;
}

bool HandedWorkWaitsHere()
{
    if (t_draining)
        return true;
    Queue &queue = TheQueue();
    std::lock_guard<std::mutex> lock(queue.lock);
    return WaitingFor(queue, GetCurrentThreadId()) > 0;
}

UINT HandOverDrainMessage()
{
    static const UINT message = RegisterWindowMessageW(L"uvccam.RunHandedWork");
    return message;
}

void RunHandedWork()
{
    if (ExportDepth() > 0 || t_draining)
        return;
    t_draining = true;
    {
        Queue &queue = TheQueue();
        std::lock_guard<std::mutex> lock(queue.lock);
        ++DrainsOf(queue, GetCurrentThreadId());
    }
    // Work that comes while an item runs (a status sent while a handed StopPreview waits for the
    // graph) is taken in the same drain, after what came before it.
    Item item;
    while (TakeNext(Taking::Any, item))
        Run(item);
    t_draining = false;
}

void RunHandedWorkAtExportEntry() noexcept
{
    Item item;
    while (TakeNext(Taking::ExportEntryOnly, item))
        Run(item);
}

void PostDrainIfWorkWaits() noexcept
{
    if (t_draining)
        return;
    try {
        Queue &queue = TheQueue();
        const DWORD thread = GetCurrentThreadId();
        HWND window = nullptr;
        {
            std::lock_guard<std::mutex> lock(queue.lock);
            for (const Item &item : queue.items) {
                if (item.target.thread == thread && item.target.window != nullptr) {
                    window = item.target.window;
                    break;
                }
            }
        }
        PostDrain(window);
    } catch (...) {
    }
}

int32_t HandOverFromFrameCallback(const wchar_t *exportName, int32_t precheck,
                                  unsigned openSerial, HandOverWork work)
{
    if (precheck != UVCCAM_OK)
        return precheck;
    const bool queued = CatchLogged(nullptr, false, [&] {
        const Camera &camera = DefaultCamera();
        const HandOverTarget device{camera.deviceOwnerThread.load(), camera.hOpenerWnd.load()};
        return IsLiveTarget(device) && Enqueue(device, openSerial, std::move(work),
                                               HandOverRun::OnDrain, GetCurrentThreadId()) != 0;
    });
    if (queued)
        return UVCCAM_OK;
    DebugLog(1, L"%s inside FrameCallback: no window on the device's thread to hand it to",
             exportName);
    return UVCCAM_FAILED;
}

void ReleaseWorkHandedInFrameCallback() noexcept
{
    try {
        Queue &queue = TheQueue();
        const DWORD thread = GetCurrentThreadId();
        std::vector<HWND> windows;
        {
            std::lock_guard<std::mutex> lock(queue.lock);
            for (Item &item : queue.items) {
                if (item.heldByCallbackOn == thread) {
                    item.heldByCallbackOn = 0;
                    windows.push_back(item.target.window);
                }
            }
        }
        for (HWND window : windows)
            PostDrain(window);
    } catch (...) {
    }
}
