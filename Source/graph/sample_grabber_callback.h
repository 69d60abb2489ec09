// The frame callback object of a camera's still branch: the Sample Grabber calls BufferCB with
// each still, and it hands the bytes to the host: the flat API's one object (constructed at load)
// to the host's FrameCallback, a camera handle's own object to that handle's still callback.
#pragma once

#include <windows.h>
#include <qedit.h>

#include <atomic>

#include "frame_delivery.h"
#include "uvccam.h"

class SampleGrabberCallback final : public ISampleGrabberCB {
public:
    // Installs the host's callback; a null one is ignored, so once set it can only be replaced.
    void SetFrameCallback(FrameCallback callback);
    // A camera handle's: its still callback and context, for the life of the handle.
    void SetHandleTarget(CameraHandle handle, CameraStillCallback callback, void *context);
    // The open of the camera the branch belongs to, set at each build: its stills belong to it.
    void SetOpenSerial(unsigned openSerial) { openSerial_.store(openSerial); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override;
    // A static object: no reference counting, and these answers are constants.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 2; }
    HRESULT STDMETHODCALLTYPE SampleCB(double sampleTime, IMediaSample *sample) override;
    HRESULT STDMETHODCALLTYPE BufferCB(double sampleTime, BYTE *buffer, long length) override;

private:
    // Written on the host's thread, read on the streaming thread.
    std::atomic<FrameCallback> frameCallback_{nullptr};
    StillTarget handleTarget_{}; // written before the handle's graph exists
    std::atomic<unsigned> openSerial_{0};
};

// The single instance, constructed at load.
extern SampleGrabberCallback g_sampleGrabberCallback;
