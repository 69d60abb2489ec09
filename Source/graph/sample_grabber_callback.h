// The one frame callback object of the library: the still branch's Sample Grabber calls BufferCB
// with each still, and it passes the bytes to the host's FrameCallback.
#pragma once

#include <windows.h>
#include <qedit.h>

#include <atomic>

#include "uvccam.h"

class SampleGrabberCallback final : public ISampleGrabberCB {
public:
    // Installs the host's callback; a null one is ignored, so once set it can only be replaced.
    void SetFrameCallback(FrameCallback callback);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override;
    // A static object: no reference counting, and these answers are constants.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 2; }
    HRESULT STDMETHODCALLTYPE SampleCB(double sampleTime, IMediaSample *sample) override;
    HRESULT STDMETHODCALLTYPE BufferCB(double sampleTime, BYTE *buffer, long length) override;

private:
    // Written on the host's thread, read on the streaming thread.
    std::atomic<FrameCallback> frameCallback_{nullptr};
};

// The single instance, constructed at load.
extern SampleGrabberCallback g_sampleGrabberCallback;
