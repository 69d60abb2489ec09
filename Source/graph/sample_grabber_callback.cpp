#include "sample_grabber_callback.h"

#include "debug_log.h"
#include "frame_callback_thread.h"

SampleGrabberCallback g_sampleGrabberCallback;

void SampleGrabberCallback::SetFrameCallback(FrameCallback callback)
{
    if (callback != nullptr)
        frameCallback_.store(callback);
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
    // Runs on the still branch's streaming thread, without the API lock: the host's callback
    // gets the grabber's own buffer, nothing is copied.
    WriteDirect(L"BufferCB...\r\n");
    try {
        FrameCallback callback = frameCallback_.load();
        if (length > 0 && callback != nullptr) {
            int32_t count = static_cast<int32_t>(length);
            // Graph exports the host calls in there are handed to the device's thread, which
            // hears of them once the callback has returned.
            FrameCallbackScope scope;
            callback(buffer, &count);
        }
        return S_OK;
    } catch (...) {
        WriteDirect(L"Exception BufferCB....\r\n");
        return E_FAIL;
    }
}
