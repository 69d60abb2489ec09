// One subscription's frames: taken from the streaming thread (copied, rows turned round where the
// platform's are bottom-up), handed to the host's callback on the sink's own thread, kept as the
// latest for a pull, and counted.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstdint>
#include <mutex>

#include "com_holders.h"
#include "delivery_queue.h"
#include "uvccam.h"

struct FrameMeta {
    PreviewFrameInfo info; // size is the buffer's
    unsigned openSerial = 0;
};

// How the connected branch's frames are laid out, for the copy off the streaming thread.
struct FrameLayout {
    uint32_t format = 0; // UVCCAM_FRAME_*; 0: no branch connected
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;    // of the delivered, top-down frame; 0 for MJPG
    bool bottomUp = false; // the platform's rows come bottom row first (RGB)
};

// The layout of a connected media type (VIDEOINFOHEADER or VIDEOINFOHEADER2); format 0 for one
// the host cannot be given.
FrameLayout LayoutOf(const AM_MEDIA_TYPE &type);

class FrameSink {
public:
    FrameSink(PreviewFrameCallback callback, void *context, DeliveryPolicy policy, size_t depth);

    // On the streaming thread: never waits for the host.
    void OnSample(IMediaSample *sample, unsigned openSerial);

    // Under the API lock.
    void Connected(const FrameLayout &layout, IAMDroppedFrames *drops);
    void Disconnected();
    void PreviewStarted();
    void Statistics(PreviewFrameStatistics &statistics);

    // Any thread: 0, the size needed (> 0), or UVCCAM_NO_FRAME, as GetLatestPreviewFrame answers.
    int32_t CopyLatest(PreviewFrameInfo &info, unsigned char *buffer, uint32_t bufferSize);

    // Not under the API lock: the host's callback may call the library.
    bool AwaitDelivered(unsigned openSerial, DWORD timeoutMs);
    // Stops delivering; false when called on the sink's own thread (see DeliveryQueue::Close).
    bool Close() { return queue_.Close(); }

private:
    void Deliver(const BYTE *bytes, size_t size, const FrameMeta &meta);
    void NoteArrival(int64_t time100ns, int64_t counter); // under state_

    static constexpr size_t kRateWindow = 256; // arrivals kept for the rate over the last second

    const PreviewFrameCallback callback_;
    void *const context_;
    DeliveryQueue<FrameMeta> queue_;

    std::mutex state_; // a leaf: the layout, the counters of arrivals, the rate window
    FrameLayout layout_;
    uint64_t arrived_ = 0;
    uint64_t arrivedAtStart_ = 0;
    DeliveryThread::Counters countersAtStart_;
    int64_t startCounter_ = 0; // QueryPerformanceCounter at StartPreview; 0 before
    int32_t firstFrameMs_ = -1;
    int64_t times_[kRateWindow] = {};
    size_t timesWritten_ = 0;
    ComPtr<IAMDroppedFrames> drops_; // only under the API lock

    uint64_t lastDelivered_ = 0; // on the sink's thread only
};
