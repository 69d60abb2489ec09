#include "frame_grabber_callback.h"

HRESULT STDMETHODCALLTYPE FrameGrabberCallback::QueryInterface(REFIID iid, void **object)
{
    if (object == nullptr)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISampleGrabberCB)) {
        *object = static_cast<ISampleGrabberCB *>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE FrameGrabberCallback::Release()
{
    const ULONG left = --references_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT STDMETHODCALLTYPE FrameGrabberCallback::SampleCB(double, IMediaSample *sample)
{
    // On the streaming thread: a copy into the sink's kept buffers, then back to the camera.
    try {
        sink_->OnSample(sample, openSerial_);
    } catch (...) {
        // A frame the library could not take is a frame lost, never a stopped stream.
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FrameGrabberCallback::BufferCB(double, BYTE *, long)
{
    return E_NOTIMPL; // the branch asks for SampleCB: it carries the sample's times and flags
}
