// Frames on their way from a graph's streaming thread to a host callback that runs on a thread of
// the library's (see README.md in this folder). The streaming thread copies a frame into one of a
// fixed set of buffers and goes on; it never waits for the host. The buffers are kept and reused:
// once each has grown to the largest frame, no frame allocates.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

// What the streaming thread does with a frame when the host's callback lags.
enum class DeliveryPolicy {
    EveryFrame, // in order, at most depth waiting; a frame that finds them all waiting is dropped
    LatestOnly, // one waits at most: a newer frame takes the place of the waiting one
};

// The part of the queue that needs no template: its thread, its lock, its counters.
class DeliveryThread {
public:
    struct Counters {
        uint64_t queued = 0;      // frames taken from the streaming thread
        uint64_t delivered = 0;   // handed to the host's callback, which has returned
        uint64_t droppedFull = 0; // every-frame: all depth places were taken
        uint64_t superseded = 0;  // latest-only: replaced before the host saw them
        uint64_t noBuffer = 0;    // every buffer was held (by the host's pulls)
        uint32_t bufferGrowths = 0; // times a buffer had to grow: fixed once streaming
    };

    // True on a thread of a DeliveryThread while it is inside a host callback.
    static bool InsideCallback();

protected:
    DeliveryThread() = default;
    ~DeliveryThread();
    DeliveryThread(const DeliveryThread &) = delete;
    DeliveryThread &operator=(const DeliveryThread &) = delete;

    // Starts the thread on first use; false when it cannot be started.
    bool Start();
    // Ends the thread once it has delivered what it holds and waits for it; false on that very
    // thread, which then ends after its callback (a later Stop elsewhere waits for it). Frames
    // queued afterwards are dropped.
    bool Stop();
    void Wake() { SetEvent(wake_); }
    // Waits until pending() is false, handling what other threads send this one, at most
    // timeoutMs; true when it came to that. pending is called under lock_.
    bool AwaitWhile(const std::function<bool()> &pending, DWORD timeoutMs);
    // The delivery thread's one step: true when it delivered something.
    virtual bool DeliverNext() = 0;
    // After each delivery: waiters look again.
    void WakeWaiters();
    // Runs the host's callback marked as inside it; the work the host handed to other threads
    // from inside may run once it has returned.
    static void RunAsCallback(const std::function<void()> &callback);

    std::mutex lock_; // a leaf
    Counters counters_;
    bool stopping_ = false;
    DWORD threadId_ = 0;

private:
    static DWORD WINAPI ThreadProc(LPVOID self);
    HANDLE wake_ = nullptr;
    HANDLE thread_ = nullptr;
    std::vector<HANDLE> waiters_;
};

// Meta: what a frame carries besides its bytes (a plain record). Deliver(bytes, size, meta) is
// the host's side, on the delivery thread, with no lock of the library's held.
template <typename Meta>
class DeliveryQueue : public DeliveryThread {
public:
    using Deliver = std::function<void(const BYTE *bytes, size_t size, const Meta &meta)>;

    // depth: the frames that may wait (every-frame); 1 for latest-only. Without a deliver, frames
    // are only kept as the latest, for CopyLatest.
    DeliveryQueue(Deliver deliver, DeliveryPolicy policy, size_t depth)
        : deliver_(std::move(deliver)), policy_(policy),
          depth_(policy == DeliveryPolicy::LatestOnly || depth == 0 ? 1 : depth),
          slots_(depth_ + kSlotsBeyondDepth)
    {
    }
    // Not on its own thread: the owner keeps a queue whose Close answered false until another
    // thread's Close answers true.
    ~DeliveryQueue() { Close(); }

    // Stops delivering: the frames that wait are dropped, a callback that runs returns first
    // (unless this is its own thread), and nothing is delivered afterwards. False when called on
    // the queue's own thread, whose callback is still on its way out: the queue must then outlive
    // that callback.
    bool Close()
    {
        {
            std::lock_guard<std::mutex> lock(lock_);
            for (Slot *slot : waiting_)
                --slot->holds;
            waiting_.clear();
        }
        return Stop();
    }

    enum class Pushed { Queued, Kept, DroppedFull, NoBuffer, Stopped };

    // On the streaming thread: fill(destination) writes size bytes. Never waits for the host.
    template <typename Fill>
    Pushed Push(size_t size, const Meta &meta, Fill fill)
    {
        Slot *slot = nullptr;
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (stopping_)
                return Pushed::Stopped;
            if (deliver_ && policy_ == DeliveryPolicy::EveryFrame && waiting_.size() >= depth_) {
                ++counters_.droppedFull;
                return Pushed::DroppedFull;
            }
            slot = FreeSlot(size);
            if (slot == nullptr) {
                ++counters_.noBuffer;
                return Pushed::NoBuffer;
            }
            ++slot->holds; // filling
        }
        // Filled outside the lock, under this thread's own hold: the host's thread is not held
        // up by a large frame.
        const bool grows = slot->bytes.capacity() < size;
        slot->bytes.resize(size);
        fill(slot->bytes.data());
        slot->meta = meta;
        {
            std::lock_guard<std::mutex> lock(lock_);
            counters_.bufferGrowths += grows ? 1 : 0;
            if (latest_ != nullptr)
                --latest_->holds;
            latest_ = slot; // the filling hold becomes the latest's
            ++counters_.queued;
            if (!deliver_ || stopping_)
                return Pushed::Kept;
            if (policy_ == DeliveryPolicy::LatestOnly && !waiting_.empty()) {
                --waiting_.front()->holds;
                waiting_.clear();
                ++counters_.superseded;
            }
            ++slot->holds; // waiting
            waiting_.push_back(slot);
        }
        if (!Start())
            return Pushed::Stopped;
        Wake();
        return Pushed::Queued;
    }

    // Copies the latest frame into buffer: 0 done, with its size and meta; 1 when buffer holds
    // less than *size bytes (the size it needs is in *size, nothing is copied); -1 no frame yet.
    int CopyLatest(BYTE *buffer, size_t capacity, size_t *size, Meta *meta)
    {
        Slot *slot = nullptr;
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (latest_ == nullptr)
                return -1;
            slot = latest_;
            *size = slot->bytes.size();
            *meta = slot->meta;
            if (buffer == nullptr || capacity < *size)
                return 1;
            ++slot->holds; // pulling: the streaming thread fills another buffer meanwhile
        }
        std::copy(slot->bytes.begin(), slot->bytes.end(), buffer);
        std::lock_guard<std::mutex> lock(lock_);
        --slot->holds;
        return 0;
    }

    // Waits until no frame that pending(meta) selects is waiting or being delivered.
    bool AwaitDelivered(const std::function<bool(const Meta &)> &pending, DWORD timeoutMs)
    {
        return AwaitWhile(
            [&] {
                if (delivering_ != nullptr && pending(delivering_->meta))
                    return true;
                for (const Slot *slot : waiting_) {
                    if (pending(slot->meta))
                        return true;
                }
                return false;
            },
            timeoutMs);
    }

    Counters Snapshot()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return counters_;
    }

    size_t Buffers() const { return slots_.size(); }

private:
    // Beyond the waiting ones: the one being filled, the one being delivered, the latest and one
    // that a pull is copying.
    static constexpr size_t kSlotsBeyondDepth = 4;

    struct Slot {
        std::vector<BYTE> bytes;
        Meta meta{};
        int holds = 0; // filling, waiting, delivering, latest, pulling
    };

    // A buffer nobody holds, one big enough when there is one. Under lock_.
    Slot *FreeSlot(size_t size)
    {
        Slot *any = nullptr;
        for (Slot &slot : slots_) {
            if (slot.holds != 0)
                continue;
            if (slot.bytes.capacity() >= size)
                return &slot;
            if (any == nullptr)
                any = &slot;
        }
        return any;
    }

    bool DeliverNext() override
    {
        Slot *slot = nullptr;
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (waiting_.empty())
                return false;
            slot = waiting_.front();
            waiting_.pop_front();
            delivering_ = slot; // the waiting hold becomes the delivering one
        }
        RunAsCallback([&] { deliver_(slot->bytes.data(), slot->bytes.size(), slot->meta); });
        {
            std::lock_guard<std::mutex> lock(lock_);
            delivering_ = nullptr;
            --slot->holds;
            ++counters_.delivered;
        }
        WakeWaiters();
        return true;
    }

    const Deliver deliver_;
    const DeliveryPolicy policy_;
    const size_t depth_;
    std::vector<Slot> slots_; // fixed: the buffers never move
    std::deque<Slot *> waiting_;
    Slot *delivering_ = nullptr;
    Slot *latest_ = nullptr;
};
