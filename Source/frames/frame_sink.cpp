/*
 * Takes camera samples on the streaming thread, stamps each with a sequence number, times and
 * layout, and copies it into a delivery queue. From there a frame reaches the host through the
 * callback or through CopyLatest. The lock state_ guards the layout, arrival count and timing that
 * OnSample shares with the connection, preview start and statistics calls; it is released before a
 * frame is pushed. OnSample ignores samples while the layout has no format, so Connected must come
 * first.
 */
#include "frame_sink.h"

#include <dvdmedia.h>

#include <algorithm>
#include <cstring>

namespace {

int64_t Counter()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

int64_t CounterFrequency()
{
    static const int64_t frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return value.QuadPart;
    }();
    return frequency;
}

// Whole seconds and the remainder are converted apart, because counter * 10000000 could overflow
// 64 bits on a long-running system. At 3000000 ticks a second, 7500000 gives 2 * 10000000 +
// 1500000 * 10000000 / 3000000 = 25000000, which is 2.5 seconds.
int64_t CounterTo100ns(int64_t counter)
{
    const int64_t frequency = CounterFrequency();
    return counter / frequency * 10000000 + counter % frequency * 10000000 / frequency;
}

// The format block is cast only when cbFormat covers the whole header; any other block answers
// null.
const BITMAPINFOHEADER *BitmapOf(const AM_MEDIA_TYPE &type)
{
    if (type.pbFormat == nullptr)
        return nullptr;
    if (IsEqualGUID(type.formattype, FORMAT_VideoInfo) && type.cbFormat >= sizeof(VIDEOINFOHEADER))
        return &reinterpret_cast<const VIDEOINFOHEADER *>(type.pbFormat)->bmiHeader;
    if (IsEqualGUID(type.formattype, FORMAT_VideoInfo2) &&
        type.cbFormat >= sizeof(VIDEOINFOHEADER2))
        return &reinterpret_cast<const VIDEOINFOHEADER2 *>(type.pbFormat)->bmiHeader;
    return nullptr;
}

struct SubtypeFormat {
    const GUID *subtype;
    uint32_t format;
    int bitsPerPixel; // 0: compressed
    bool rgb;         // bottom-up when the height is positive
};
const SubtypeFormat kSubtypeFormats[] = {
    {&MEDIASUBTYPE_MJPG, UVCCAM_FRAME_MJPG, 0, false},
    {&MEDIASUBTYPE_YUY2, UVCCAM_FRAME_YUY2, 16, false},
    {&MEDIASUBTYPE_UYVY, UVCCAM_FRAME_UYVY, 16, false},
    {&MEDIASUBTYPE_RGB24, UVCCAM_FRAME_RGB24, 24, true},
    {&MEDIASUBTYPE_RGB32, UVCCAM_FRAME_RGB32, 32, true},
};

} // namespace

// The height is answered without its sign, which survives only as bottomUp, and only for RGB. An
// RGB24 row of 642 pixels holds 1926 bytes, and (642 * 24 + 31) / 32 * 4 gives a stride of 1928.
// An unlisted subtype or unreadable format block answers the default layout.
FrameLayout LayoutOf(const AM_MEDIA_TYPE &type)
{
    FrameLayout layout;
    const BITMAPINFOHEADER *bitmap = BitmapOf(type);
    if (bitmap == nullptr)
        return layout;
    for (const SubtypeFormat &known : kSubtypeFormats) {
        if (!IsEqualGUID(type.subtype, *known.subtype))
            continue;
        layout.format = known.format;
        layout.width = bitmap->biWidth;
        layout.height = bitmap->biHeight < 0 ? -bitmap->biHeight : bitmap->biHeight;
        // Rows of a DIB start on 4-byte boundaries; 4:2:2 rows are two bytes a pixel.
        layout.stride = known.bitsPerPixel == 0
                            ? 0
                            : (layout.width * known.bitsPerPixel + 31) / 32 * 4;
        layout.bottomUp = known.rgb && bitmap->biHeight > 0;
        return layout;
    }
    return layout;
}

// With a null callback the queue gets an empty delivery function, so Deliver, which calls
// callback_ unchecked, is never reached.
FrameSink::FrameSink(PreviewFrameCallback callback, void *context, DeliveryPolicy policy,
                     size_t depth)
    : callback_(callback), context_(context),
      queue_(callback != nullptr
                 ? DeliveryQueue<FrameMeta>::Deliver(
                       [this](const BYTE *bytes, size_t size, const FrameMeta &meta) {
                           Deliver(bytes, size, meta);
                       })
                 : DeliveryQueue<FrameMeta>::Deliver(),
             policy, depth)
{
}

void FrameSink::Deliver(const BYTE *bytes, size_t size, const FrameMeta &meta)
{
    PreviewFrameInfo info = meta.info;
    info.size = static_cast<uint32_t>(size);
    // Sequence numbers are given on arrival, before the queue can drop a frame, so a gap here
    // means frames were lost in between: 10 after 7 sets the flag, 8 after 7 does not. Zero means
    // nothing was delivered yet, and the first frame is not flagged.
    if (lastDelivered_ != 0 && info.sequence != lastDelivered_ + 1)
        info.flags |= UVCCAM_FRAME_AFTER_DROP;
    lastDelivered_ = info.sequence;
    callback_(context_, &info, bytes);
}

// OnSample calls this with state_ held. The times go into a ring that overwrites its oldest entry,
// and the first frame's delay is set once for each preview start, while it is still negative.
void FrameSink::NoteArrival(int64_t time100ns, int64_t counter)
{
    times_[timesWritten_++ % kRateWindow] = time100ns;
    if (firstFrameMs_ < 0 && startCounter_ != 0)
        firstFrameMs_ = static_cast<int32_t>((counter - startCounter_) * 1000 / CounterFrequency());
}

void FrameSink::OnSample(IMediaSample *sample, unsigned openSerial)
{
    BYTE *data = nullptr;
    if (sample == nullptr || FAILED(sample->GetPointer(&data)) || data == nullptr)
        return;
    const long length = sample->GetActualDataLength();
    if (length <= 0)
        return;
    const int64_t arrival = Counter();
    REFERENCE_TIME start = 0, stop = 0;
    const bool timed = SUCCEEDED(sample->GetTime(&start, &stop));

    FrameMeta meta;
    FrameLayout layout;
    {
        std::lock_guard<std::mutex> lock(state_);
        layout = layout_;
        if (layout.format == 0)
            return;
        meta.info.sequence = ++arrived_;
        // A sample without a time still counts for the frame rate, by its arrival converted to the
        // same 100 ns unit; the host sees -1 as its presentation time.
        NoteArrival(timed ? start : CounterTo100ns(arrival), arrival);
    }
    meta.info.presentationTime = timed ? start : -1;
    meta.info.arrivalCounter = arrival;
    meta.info.format = layout.format;
    meta.info.width = layout.width;
    meta.info.height = layout.height;
    meta.info.stride = layout.stride;
    meta.info.flags = sample->IsDiscontinuity() == S_OK ? UVCCAM_FRAME_DISCONTINUITY : 0;
    meta.openSerial = openSerial;

    const size_t rows = static_cast<size_t>(layout.height);
    const size_t rowBytes = static_cast<size_t>(layout.stride);
    // Rows are turned only when the sample holds all of them; a shorter one is copied as it came,
    // so the turn never reads past its end.
    const bool turn = layout.bottomUp && rowBytes != 0 &&
                      static_cast<size_t>(length) >= rows * rowBytes;
    const size_t size = turn ? rows * rowBytes : static_cast<size_t>(length);
    // The fill function refers to data and the sizes by reference, so it must not run after Push
    // has returned.
    queue_.Push(size, meta, [&](BYTE *destination) {
        if (!turn) {
            std::memcpy(destination, data, size);
            return;
        }
        for (size_t row = 0; row < rows; ++row)
            std::memcpy(destination + row * rowBytes, data + (rows - 1 - row) * rowBytes, rowBytes);
    });
}

// The lock lets OnSample copy either the old layout or the new one whole, never a mix.
void FrameSink::Connected(const FrameLayout &layout, IAMDroppedFrames *drops)
{
    std::lock_guard<std::mutex> lock(state_);
    layout_ = layout;
    drops_ = drops;
}

void FrameSink::Disconnected()
{
    std::lock_guard<std::mutex> lock(state_);
    layout_ = FrameLayout{};
    drops_.Reset();
}

// Counts are not reset but remembered, and Statistics subtracts them. Setting timesWritten_ to 0
// empties the ring, so times from an earlier run do not enter the rate.
void FrameSink::PreviewStarted()
{
    const DeliveryThread::Counters counters = queue_.Snapshot();
    std::lock_guard<std::mutex> lock(state_);
    countersAtStart_ = counters;
    arrivedAtStart_ = arrived_;
    startCounter_ = Counter();
    firstFrameMs_ = -1;
    timesWritten_ = 0;
}

void FrameSink::Statistics(PreviewFrameStatistics &statistics)
{
    const DeliveryThread::Counters counters = queue_.Snapshot();
    statistics = PreviewFrameStatistics{};
    // -1 stands for an unknown count: no drop counter is connected, or its query failed.
    LONG cameraDropped = -1;
    if (drops_ && FAILED(drops_->GetNumDropped(&cameraDropped)))
        cameraDropped = -1;
    std::lock_guard<std::mutex> lock(state_);
    statistics.framesArrived = arrived_ - arrivedAtStart_;
    statistics.framesDelivered = counters.delivered - countersAtStart_.delivered;
    statistics.droppedQueueFull = counters.droppedFull - countersAtStart_.droppedFull;
    statistics.droppedReplaced = counters.superseded - countersAtStart_.superseded;
    statistics.droppedNoBuffer = counters.noBuffer - countersAtStart_.noBuffer;
    statistics.cameraDropped = cameraDropped;
    statistics.firstFrameMs = firstFrameMs_;
    statistics.format = layout_.format;
    statistics.width = layout_.width;
    statistics.height = layout_.height;
    statistics.buffers = static_cast<uint32_t>(queue_.Buffers());
    statistics.bufferGrowths = counters.bufferGrowths;

    // The frames of the second before the latest one: (frames - 1) over the time they span.
    const size_t kept = std::min(timesWritten_, kRateWindow);
    // A rate needs two frames. Walking back from the latest, times of 800000, 400000 and 0 give 2
    // * 10000000 / 800000 = 25 frames a second. The latest > earliest test keeps equal times from
    // dividing by zero.
    if (kept >= 2) {
        const int64_t latest = times_[(timesWritten_ - 1) % kRateWindow];
        int64_t earliest = latest;
        size_t inSecond = 1;
        for (size_t back = 2; back <= kept; ++back) {
            const int64_t time = times_[(timesWritten_ - back) % kRateWindow];
            if (latest - time > 10000000)
                break;
            earliest = time;
            ++inSecond;
        }
        if (inSecond >= 2 && latest > earliest)
            statistics.frameRate =
                static_cast<double>(inSecond - 1) * 10000000.0 / static_cast<double>(latest - earliest);
    }
}

// A negative answer from the queue leaves info untouched. Otherwise info is filled, also when the
// queue answers 0, and its size is set here because OnSample does not store one.
int32_t FrameSink::CopyLatest(PreviewFrameInfo &info, unsigned char *buffer, uint32_t bufferSize)
{
    size_t size = 0;
    FrameMeta meta;
    const int copied = queue_.CopyLatest(buffer, bufferSize, &size, &meta);
    if (copied < 0)
        return UVCCAM_NO_FRAME;
    info = meta.info;
    info.size = static_cast<uint32_t>(size);
    return copied == 0 ? UVCCAM_OK : static_cast<int32_t>(size);
}

bool FrameSink::AwaitDelivered(unsigned openSerial, DWORD timeoutMs)
{
    return queue_.AwaitDelivered(
        [openSerial](const FrameMeta &meta) { return meta.openSerial == openSerial; }, timeoutMs);
}
