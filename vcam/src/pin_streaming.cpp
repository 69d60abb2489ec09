// The streaming threads: one per pin while the filter is active. The capture pin sends frames
// at the format's rate while running; the still pin sends one still per trigger.
#include <objbase.h>

#include <algorithm>

#include "filter.h"
#include "frame_source.h"
#include "message_wait.h"
#include "output_pin.h"

namespace vcam {

namespace {
// While paused, how often the capture thread looks at the filter's state again.
constexpr DWORD kIdlePollMs = 50;
} // namespace

HRESULT OutputPin::Activate()
{
    if (thread_ != nullptr)
        return S_OK;
    if (allocator_ == nullptr || input_ == nullptr)
        return VFW_E_NOT_CONNECTED;
    HRESULT hr = allocator_->Commit();
    if (FAILED(hr))
        return hr;
    streamInput_ = input_;
    streamAllocator_ = allocator_;
    streamFormat_ = current_;
    stop_.Reset();
    trigger_.Reset();
    thread_ = CreateThread(nullptr, 0, &OutputPin::ThreadMain, this, 0, nullptr);
    if (thread_ == nullptr) {
        streamAllocator_->Decommit();
        streamInput_.Reset();
        streamAllocator_.Reset();
        return HRESULT_FROM_WIN32(GetLastError());
    }
    return S_OK;
}

void OutputPin::Deactivate()
{
    if (thread_ == nullptr)
        return;
    stop_.Set();
    // Decommitting wakes a thread that waits in GetBuffer.
    streamAllocator_->Decommit();
    WaitHandlingSentMessages(thread_);
    CloseHandle(thread_);
    thread_ = nullptr;
    streamInput_.Reset();
    streamAllocator_.Reset();
}

DWORD WINAPI OutputPin::ThreadMain(void *param)
{
    auto *pin = static_cast<OutputPin *>(param);
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (pin->index_ == 0)
        pin->StreamLoop();
    else
        pin->StillLoop();
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

bool OutputPin::Deliver(std::uint64_t number, REFERENCE_TIME start, REFERENCE_TIME stop,
                        bool stamped, bool discontinuity)
{
    ComPtr<IMediaSample> sample;
    if (FAILED(streamAllocator_->GetBuffer(&sample, nullptr, nullptr, 0)) || sample == nullptr)
        return WaitForSingleObject(stop_.Get(), kIdlePollMs) != WAIT_OBJECT_0;
    BYTE *data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || data == nullptr)
        return true;
    const FormatEntry &entry = formats_[streamFormat_.index];
    const Device &device = *filter_.DevicePtr();
    FrameStyle style;
    style.camera = device.Mark();
    style.huffmanTables = device.Options().huffmanTables;
    std::size_t written = RenderFrame(entry.format, entry.width, entry.height, number, data,
                                      static_cast<std::size_t>(sample->GetSize()), style);
    if (written == 0)
        return true; // the picture did not fit: the frame is dropped, as a camera drops one
    sample->SetActualDataLength(static_cast<long>(written));
    if (stamped)
        sample->SetTime(&start, &stop);
    else
        sample->SetTime(nullptr, nullptr);
    LONGLONG mediaStart = static_cast<LONGLONG>(number), mediaStop = mediaStart + 1;
    sample->SetMediaTime(&mediaStart, &mediaStop);
    sample->SetSyncPoint(TRUE);
    sample->SetDiscontinuity(discontinuity ? TRUE : FALSE);
    // S_FALSE asks for no more samples for now (a one-shot grabber, a stopping renderer); a live
    // source carries on all the same.
    HRESULT hr = streamInput_->Receive(sample.Get());
    if (hr == S_OK || hr == S_FALSE)
        filter_.DevicePtr()->CountDelivered(index_);
    return true;
}

void OutputPin::StreamLoop()
{
    const LONGLONG interval = streamFormat_.interval;
    const HANDLE waits[2] = {stop_.Get(), wake_.Get()};
    std::uint64_t frame = 0;
    bool running = false;
    // The sensor starts with the stream: the first frame of the first run comes that much later.
    REFERENCE_TIME startup =
        static_cast<REFERENCE_TIME>(filter_.DevicePtr()->StartupDelayMs()) * 10000;
    REFERENCE_TIME due = 0;
    // The first frame of a run is marked as a break in the stream, also when it is waited for.
    bool discontinuity = false;
    while (WaitForSingleObject(stop_.Get(), 0) != WAIT_OBJECT_0) {
        REFERENCE_TIME now = 0;
        if (!filter_.StreamTime(&now)) {
            running = false;
            WaitForMultipleObjects(2, waits, FALSE, kIdlePollMs);
            continue;
        }
        if (!running) {
            // A run starts at stream time 0; the graph starts it a little ahead of the clock.
            running = true;
            discontinuity = true;
            due = std::max<REFERENCE_TIME>(0, now) + startup;
            startup = 0;
        }
        if (now < due) {
            auto ms = static_cast<DWORD>((due - now + 9999) / 10000);
            WaitForMultipleObjects(2, waits, FALSE, ms);
            continue;
        }
        if (now - due > interval)
            due = now; // late (a slow encode, a busy machine): skip the frames missed
        if (!Deliver(frame, due, due + interval, true, discontinuity))
            break;
        discontinuity = false;
        ++frame;
        due += interval;
    }
}

void OutputPin::StillLoop()
{
    const HANDLE waits[2] = {stop_.Get(), trigger_.Get()};
    std::uint64_t still = 0;
    for (;;) {
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
            break;
        REFERENCE_TIME now = 0;
        // A trigger while the graph does not run takes no picture.
        if (!filter_.StreamTime(&now))
            continue;
        // Stamped now: a renderer would hold a still stamped ahead of the clock.
        if (!Deliver(still++, now, now + streamFormat_.interval, true, true))
            break;
    }
}

} // namespace vcam
