// SubscribePreviewFrames and its family: a camera's subscription, and what the graph and the
// device lifecycle ask of it.
#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "camera.h"
#include "frame_grabber_callback.h"
#include "frame_sink.h"
#include "frames.h"
#include "guarded_call.h"
#include "library_state.h"
#include "uvccam.h"

namespace {

// Keeps the host's one frame subscription and ties it to the graph and to the camera's close.
// SubscribePreviewFrames stores a sink and a format; the next graph build reads them through
// FrameBranchWanted and MakeFrameGrabberCallback, then reports the connected type to the sink. The
// subscription is touched only under the API lock. What may wait for the host's callback, closing
// a replaced sink or awaiting a closed camera's frames, is put off through RunOnceUnlocked until
// that lock is given back.
constexpr int32_t kMaxQueueDepth = 64;
// Upper bound of the wait for a closed camera's frames, so a callback that does not return cannot
// hold the close for longer.
constexpr DWORD kFrameWaitMs = 5000;

// Sinks a subscription left, closed once the thread that left them holds no library lock (closing
// waits for the host's callback, which may call the library). One left on its own thread, inside
// its callback, is told to end there and kept until another thread's close has waited for it.
// Never destroyed: a sink's thread may outlive every static destructor.
struct Retired {
    std::mutex lock; // a leaf
    std::vector<std::shared_ptr<FrameSink>> sinks;
};
Retired &TheRetired()
{
    // Never destroyed either: a kept sink may still have its thread inside the callback at exit.
    static auto *const retired = new Retired;
    return *retired;
}

void CloseRetiredSinks()
{
    Retired &retired = TheRetired();
    std::vector<std::shared_ptr<FrameSink>> sinks;
    {
        std::lock_guard<std::mutex> lock(retired.lock);
        // Taken out under the lock but closed without it: Close waits for a callback that may
        // itself unsubscribe, and Retire would then need this same lock.
        sinks.swap(retired.sinks);
    }
    std::vector<std::shared_ptr<FrameSink>> kept;
    for (std::shared_ptr<FrameSink> &sink : sinks) {
        // False means this is the sink's own thread, which cannot wait for itself; the sink goes
        // back on the list for a later run.
        if (!sink->Close())
            kept.push_back(std::move(sink));
    }
    // Declared last, so it is unlocked before the closed sinks in the local vectors are let go.
    std::lock_guard<std::mutex> lock(retired.lock);
    for (std::shared_ptr<FrameSink> &sink : kept)
        retired.sinks.push_back(std::move(sink));
}

void Retire(std::shared_ptr<FrameSink> sink)
{
    if (!sink)
        return;
    {
        // The inner block gives the lock back before RunOnceUnlocked, since CloseRetiredSinks
        // takes the same non-recursive mutex.
        Retired &retired = TheRetired();
        std::lock_guard<std::mutex> lock(retired.lock);
        retired.sinks.push_back(std::move(sink));
    }
    RunOnceUnlocked(CloseRetiredSinks);
}

// The sinks of closed cameras whose frames the closing thread waits for once it holds no library
// lock: each entry is the thread's, the sink and the closed open's serial.
struct Awaited {
    DWORD thread;
    std::shared_ptr<FrameSink> sink;
    unsigned openSerial;
};
struct AwaitedSinks {
    std::mutex lock; // a leaf
    std::vector<Awaited> entries;
};
AwaitedSinks &TheAwaited()
{
    static auto *const awaited = new AwaitedSinks;
    return *awaited;
}

void AwaitClosedCameraFrames()
{
    AwaitedSinks &awaited = TheAwaited();
    const DWORD thread = GetCurrentThreadId();
    std::vector<Awaited> mine;
    {
        std::lock_guard<std::mutex> lock(awaited.lock);
        const auto others = std::stable_partition(
            awaited.entries.begin(), awaited.entries.end(),
            [thread](const Awaited &entry) { return entry.thread != thread; });
        mine.assign(std::make_move_iterator(others), std::make_move_iterator(awaited.entries.end()));
        awaited.entries.erase(others, awaited.entries.end());
    }
    for (const Awaited &entry : mine)
        entry.sink->AwaitDelivered(entry.openSerial, kFrameWaitMs);
}

// The camera's sink as it is now, read under its lock.
std::shared_ptr<FrameSink> CurrentSink(Camera &camera)
{
    return GuardedCallOn(camera.lock, nullptr, std::shared_ptr<FrameSink>{},
                         [&camera] { return camera.frames.sink; });
}

} // namespace

FrameBranchRequest FrameBranchWanted(const Camera &camera)
{
    return {camera.frames.sink != nullptr, camera.frames.format};
}

ComPtr<ISampleGrabberCB> MakeFrameGrabberCallback(const Camera &camera)
{
    ComPtr<ISampleGrabberCB> callback;
    if (const std::shared_ptr<FrameSink> &sink = camera.frames.sink)
        callback.Attach(new FrameGrabberCallback(sink, camera.deviceOpenSerial.load()));
    return callback;
}

void FrameBranchConnected(Camera &camera, const AM_MEDIA_TYPE &type, IAMDroppedFrames *drops)
{
    if (const std::shared_ptr<FrameSink> &sink = camera.frames.sink)
        sink->Connected(LayoutOf(type), drops);
}

void FrameBranchGone(Camera &camera)
{
    if (const std::shared_ptr<FrameSink> &sink = camera.frames.sink)
        sink->Disconnected();
}

void FramePreviewStarted(Camera &camera)
{
    if (const std::shared_ptr<FrameSink> &sink = camera.frames.sink)
        sink->PreviewStarted();
}

void AwaitFramesAfterClose(Camera &camera)
{
    if (!camera.frames.sink)
        return;
    {
        AwaitedSinks &awaited = TheAwaited();
        std::lock_guard<std::mutex> lock(awaited.lock);
        awaited.entries.push_back(
            {GetCurrentThreadId(), camera.frames.sink, camera.deviceOpenSerial.load()});
    }
    RunOnceUnlocked(AwaitClosedCameraFrames);
}

bool ValidFrameRequest(int32_t format, int32_t policy, int32_t queueDepth)
{
    return format >= UVCCAM_FRAMES_NATIVE && format <= UVCCAM_FRAMES_RGB32 &&
           (policy == UVCCAM_FRAMES_LATEST ||
            (policy == UVCCAM_FRAMES_EVERY && queueDepth >= 1 && queueDepth <= kMaxQueueDepth));
}

void SubscribeFrames(Camera &camera, PreviewFrameCallback callback, void *context, int32_t format,
                     int32_t policy, int32_t queueDepth)
{
    auto sink = std::make_shared<FrameSink>(
        callback, context,
        policy == UVCCAM_FRAMES_LATEST ? DeliveryPolicy::LatestOnly : DeliveryPolicy::EveryFrame,
        static_cast<size_t>(policy == UVCCAM_FRAMES_LATEST ? 1 : queueDepth));
    Retire(std::exchange(camera.frames.sink, std::move(sink)));
    camera.frames.format = format;
}

void UnsubscribeFrames(Camera &camera) { Retire(std::exchange(camera.frames.sink, nullptr)); }

int32_t CopyLatestFrame(Camera &camera, PreviewFrameInfo &frame, unsigned char *buffer,
                        uint32_t bufferSize)
{
    // The copy runs outside the camera's lock: a large frame never holds up the other threads.
    const std::shared_ptr<FrameSink> sink = CurrentSink(camera);
    if (!sink)
        return UVCCAM_FAILED;
    return sink->CopyLatest(frame, buffer, bufferSize);
}

int32_t FrameStatistics(const Camera &camera, PreviewFrameStatistics &statistics)
{
    if (!camera.frames.sink)
        return UVCCAM_FAILED;
    camera.frames.sink->Statistics(statistics);
    return UVCCAM_OK;
}

extern "C" int32_t __cdecl SubscribePreviewFrames(PreviewFrameCallback callback, void *context,
                                                  int32_t format, int32_t policy,
                                                  int32_t queueDepth)
{
    if (!ValidFrameRequest(format, policy, queueDepth))
        return UVCCAM_FAILED;
    return GuardedCall(L"Exception SubscribePreviewFrames...\r\n", UVCCAM_FAILED, [&] {
        SubscribeFrames(DefaultCamera(), callback, context, format, policy, queueDepth);
        return UVCCAM_OK;
    });
}

extern "C" int32_t __cdecl UnsubscribePreviewFrames()
{
    return GuardedCall(L"Exception UnsubscribePreviewFrames...\r\n", UVCCAM_FAILED, [] {
        UnsubscribeFrames(DefaultCamera());
        return UVCCAM_OK;
    });
}

extern "C" int32_t __cdecl GetLatestPreviewFrame(PreviewFrameInfo *frame, unsigned char *buffer,
                                                 uint32_t bufferSize)
{
    if (frame == nullptr)
        return UVCCAM_FAILED;
    return CatchLogged(L"Exception GetLatestPreviewFrame...\r\n", UVCCAM_FAILED,
                       [&] { return CopyLatestFrame(DefaultCamera(), *frame, buffer, bufferSize); });
}

extern "C" int32_t __cdecl GetPreviewFrameStatistics(PreviewFrameStatistics *statistics)
{
    if (statistics == nullptr)
        return UVCCAM_FAILED;
    return GuardedCall(L"Exception GetPreviewFrameStatistics...\r\n", UVCCAM_FAILED,
                       [&] { return FrameStatistics(DefaultCamera(), *statistics); });
}
