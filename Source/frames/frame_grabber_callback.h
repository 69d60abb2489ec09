// The frames branch's grabber callback: the Sample Grabber calls SampleCB on the streaming thread
// with each frame, and it hands the frame to the subscription's sink. A COM object of its own,
// counted: the grabber holds it for as long as the branch is in the graph, and the sink it holds
// stays with it, whatever the subscription does meanwhile.
#pragma once

#include <windows.h>
#include <qedit.h>

#include <atomic>
#include <memory>

#include "frame_sink.h"

class FrameGrabberCallback final : public ISampleGrabberCB {
public:
    FrameGrabberCallback(std::shared_ptr<FrameSink> sink, unsigned openSerial)
        : sink_(std::move(sink)), openSerial_(openSerial)
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE SampleCB(double sampleTime, IMediaSample *sample) override;
    HRESULT STDMETHODCALLTYPE BufferCB(double sampleTime, BYTE *buffer, long length) override;

private:
    ~FrameGrabberCallback() = default;
    std::atomic<ULONG> references_{1};
    const std::shared_ptr<FrameSink> sink_;
    const unsigned openSerial_;
};
