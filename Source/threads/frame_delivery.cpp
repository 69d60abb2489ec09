#include "frame_delivery.h"

#include <algorithm>

#include "api_lock.h"
#include "debug_log.h"
#include "delivery_queue.h"

namespace {

struct StillMeta {
    StillTarget target;
    unsigned openSerial;
};

void DeliverStill(const BYTE *bytes, size_t size, const StillMeta &meta)
{
    int32_t count = static_cast<int32_t>(size);
    try {
        if (meta.target.frame != nullptr)
            meta.target.frame(const_cast<BYTE *>(bytes), &count);
        else
            meta.target.still(meta.target.context, meta.target.handle, bytes,
                              static_cast<uint32_t>(size));
    } catch (...) {
        WriteDirect(L"Exception BufferCB....\r\n");
    }
}

// Never destroyed: its thread lives to the end of the process.
DeliveryQueue<StillMeta> &Stills()
{
    static auto *const stills =
        new DeliveryQueue<StillMeta>(DeliverStill, DeliveryPolicy::EveryFrame, kMaxWaitingStills);
    return *stills;
}

// AwaitClosedCameraStills takes no arguments, so AwaitStillsAfterClose leaves the serial here
// first.
thread_local unsigned t_closedSerial = 0;

void AwaitClosedCameraStills()
{
    const unsigned openSerial = t_closedSerial;
    // Inside the FrameCallback a wait would be for itself, so failing there is not logged as a
    // timeout.
    if (!Stills().AwaitDelivered(
            [openSerial](const StillMeta &meta) { return meta.openSerial == openSerial; },
            kStillWaitMs) &&
        !InsideFrameCallback())
        DebugLog(1, L"DeinitializeDevice: the FrameCallback did not return within %d ms",
                 static_cast<int>(kStillWaitMs));
}

} // namespace

bool QueueStill(const StillTarget &target, const BYTE *bytes, long length, unsigned openSerial)
{
    if ((target.frame == nullptr && target.still == nullptr) || length <= 0)
        return false;
    const auto pushed = Stills().Push(static_cast<size_t>(length), StillMeta{target, openSerial},
                                      [&](BYTE *destination) {
                                          std::copy(bytes, bytes + length, destination);
                                      });
    if (pushed == DeliveryQueue<StillMeta>::Pushed::DroppedFull) {
        DebugLog(1, L"BufferCB: %d stills wait for the FrameCallback; this one is dropped",
                 static_cast<int>(kMaxWaitingStills));
        return false;
    }
    return pushed == DeliveryQueue<StillMeta>::Pushed::Queued;
}

void AwaitStillsAfterClose(unsigned openSerial)
{
    t_closedSerial = openSerial;
    RunOnceUnlocked(AwaitClosedCameraStills);
}

bool InsideFrameCallback() { return DeliveryThread::InsideCallback(); }
