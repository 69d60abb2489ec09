// SubscribePreviewFrames and its family: the host's subscription, and what the graph and the
// device lifecycle ask of it.
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "frame_grabber_callback.h"
#include "frame_sink.h"
#include "frames.h"
#include "guarded_call.h"
#include "library_state.h"
#include "uvccam.h"

namespace {

constexpr int32_t kMaxQueueDepth = 64;
constexpr DWORD kFrameWaitMs = 5000;

// Under the API lock. Never destroyed: its sink's thread may outlive every static destructor.
struct Subscription {
    int32_t format = UVCCAM_FRAMES_NATIVE;
    std::shared_ptr<FrameSink> sink; // null: no subscription
};
Subscription &TheSubscription()
{
    static auto *const subscription = new Subscription;
    return *subscription;
}

// Sinks a subscription left, closed once the thread that left them holds no API lock (closing
// waits for the host's callback, which may call the library). One left on its own thread, inside
// its callback, is told to end there and kept until another thread's close has waited for it.
struct Retired {
    std::mutex lock; // a leaf
    std::vector<std::shared_ptr<FrameSink>> sinks;
};
Retired &TheRetired()
{
    static auto *const retired = new Retired;
    return *retired;
}

void CloseRetiredSinks()
{
    Retired &retired = TheRetired();
    std::vector<std::shared_ptr<FrameSink>> sinks;
    {
        std::lock_guard<std::mutex> lock(retired.lock);
        sinks.swap(retired.sinks);
    }
    std::vector<std::shared_ptr<FrameSink>> kept;
    for (std::shared_ptr<FrameSink> &sink : sinks) {
        if (!sink->Close())
            kept.push_back(std::move(sink));
    }
    std::lock_guard<std::mutex> lock(retired.lock);
    for (std::shared_ptr<FrameSink> &sink : kept)
        retired.sinks.push_back(std::move(sink));
}

void Retire(std::shared_ptr<FrameSink> sink)
{
    if (!sink)
        return;
    {
        Retired &retired = TheRetired();
        std::lock_guard<std::mutex> lock(retired.lock);
        retired.sinks.push_back(std::move(sink));
    }
    RunOnceUnlocked(CloseRetiredSinks);
}

std::shared_ptr<FrameSink> CurrentSink()
{
    return GuardedCall(nullptr, std::shared_ptr<FrameSink>{},
                       [] { return TheSubscription().sink; });
}

thread_local unsigned t_closedSerial = 0;

void AwaitClosedCameraFrames()
{
    if (const std::shared_ptr<FrameSink> sink = CurrentSink())
        sink->AwaitDelivered(t_closedSerial, kFrameWaitMs);
}

} // namespace

FrameBranchRequest FrameBranchWanted()
{
    const Subscription &subscription = TheSubscription();
    return {subscription.sink != nullptr, subscription.format};
}

ComPtr<ISampleGrabberCB> MakeFrameGrabberCallback()
{
    ComPtr<ISampleGrabberCB> callback;
    if (const std::shared_ptr<FrameSink> &sink = TheSubscription().sink)
        callback.Attach(new FrameGrabberCallback(sink, camera.deviceOpenSerial.load()));
    return callback;
}

void FrameBranchConnected(const AM_MEDIA_TYPE &type, IAMDroppedFrames *drops)
{
    if (const std::shared_ptr<FrameSink> &sink = TheSubscription().sink)
        sink->Connected(LayoutOf(type), drops);
}

void FrameBranchGone()
{
    if (const std::shared_ptr<FrameSink> &sink = TheSubscription().sink)
        sink->Disconnected();
}

void FramePreviewStarted()
{
    if (const std::shared_ptr<FrameSink> &sink = TheSubscription().sink)
        sink->PreviewStarted();
}

void AwaitFramesAfterClose(unsigned openSerial)
{
    t_closedSerial = openSerial;
    RunOnceUnlocked(AwaitClosedCameraFrames);
}

extern "C" int32_t __cdecl SubscribePreviewFrames(PreviewFrameCallback callback, void *context,
                                                  int32_t format, int32_t policy,
                                                  int32_t queueDepth)
{
    if (format < UVCCAM_FRAMES_NATIVE || format > UVCCAM_FRAMES_RGB32 ||
        (policy != UVCCAM_FRAMES_EVERY && policy != UVCCAM_FRAMES_LATEST) ||
        (policy == UVCCAM_FRAMES_EVERY && (queueDepth < 1 || queueDepth > kMaxQueueDepth)))
        return UVCCAM_FAILED;
    return GuardedCall(L"Exception SubscribePreviewFrames...\r\n", UVCCAM_FAILED, [&] {
        auto sink = std::make_shared<FrameSink>(
            callback, context,
            policy == UVCCAM_FRAMES_LATEST ? DeliveryPolicy::LatestOnly : DeliveryPolicy::EveryFrame,
            static_cast<size_t>(policy == UVCCAM_FRAMES_LATEST ? 1 : queueDepth));
        Subscription &subscription = TheSubscription();
        Retire(std::exchange(subscription.sink, std::move(sink)));
        subscription.format = format;
        return UVCCAM_OK;
    });
}

extern "C" int32_t __cdecl UnsubscribePreviewFrames()
{
    return GuardedCall(L"Exception UnsubscribePreviewFrames...\r\n", UVCCAM_FAILED, [] {
        Retire(std::exchange(TheSubscription().sink, nullptr));
        return UVCCAM_OK;
    });
}

extern "C" int32_t __cdecl GetLatestPreviewFrame(PreviewFrameInfo *frame, unsigned char *buffer,
                                                 uint32_t bufferSize)
{
    if (frame == nullptr)
        return UVCCAM_FAILED;
    // The copy runs outside the API lock: a large frame never holds up the other threads.
    const std::shared_ptr<FrameSink> sink = CurrentSink();
    if (!sink)
        return UVCCAM_FAILED;
    return CatchLogged(L"Exception GetLatestPreviewFrame...\r\n", UVCCAM_FAILED,
                       [&] { return sink->CopyLatest(*frame, buffer, bufferSize); });
}

extern "C" int32_t __cdecl GetPreviewFrameStatistics(PreviewFrameStatistics *statistics)
{
    if (statistics == nullptr)
        return UVCCAM_FAILED;
    return GuardedCall(L"Exception GetPreviewFrameStatistics...\r\n", UVCCAM_FAILED,
                       [&]() -> int32_t {
                           const std::shared_ptr<FrameSink> &sink = TheSubscription().sink;
                           if (!sink)
                               return UVCCAM_FAILED;
                           sink->Statistics(*statistics);
                           return UVCCAM_OK;
                       });
}
