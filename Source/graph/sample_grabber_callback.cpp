#include "sample_grabber_callback.h"

#include "debug_log.h"
#include "frame_delivery.h"

SampleGrabberCallback g_sampleGrabberCallback;

void SampleGrabberCallback::SetFrameCallback(FrameCallback callback)
{
    if (callback != nullptr)
        frameCallback_.store(callback);
}

void SampleGrabberCallback::SetHandleTarget(CameraHandle handle, CameraStillCallback callback,
                                            void *context)
{
    handleTarget_ = StillTarget{nullptr, callback, context, handle};
}

HRESULT STDMETHODCALLTYPE SampleGrabberCallback::QueryInterface(REFIID iid, void **object)
{
    if (object == nullptr)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISampleGrabberCB)) {
        *object = static_cast<ISampleGrabberCB *>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE SampleGrabberCallback::SampleCB(double, IMediaSample *)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE SampleGrabberCallback::BufferCB(double, BYTE *buffer, long length)
{
    // Runs on the still branch's streaming thread, without the API lock. The host's callback runs
    // on the library's delivery thread with a copy: this thread never waits for the host, so a
    // host thread that stops the graph while holding the API lock never waits for a callback that
    // waits for that lock.
    WriteDirect(L"BufferCB...\r\n");
    try {
        StillTarget target = handleTarget_;
        if (target.handle == nullptr)
            target.frame = frameCallback_.load();
        if (length > 0 && (target.frame != nullptr || target.still != nullptr))
            QueueStill(target, buffer, length, openSerial_.load());
        return S_OK;
    } catch (...) {
        WriteDirect(L"Exception BufferCB....\r\n");
        return E_FAIL;
    }
}
