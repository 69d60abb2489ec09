// A Sample Grabber callback that its test or benchmark keeps (a local, a member or a global):
// the grabber's references do not own it. A subclass overrides the mode it sets the grabber to.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <qedit.h>

class KeptGrabberCallback : public ISampleGrabberCB {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void **object) override
    {
        if (iid == IID_IUnknown || iid == __uuidof(ISampleGrabberCB)) {
            *object = static_cast<ISampleGrabberCB *>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SampleCB(double, IMediaSample *) override { return E_NOTIMPL; }
    STDMETHODIMP BufferCB(double, BYTE *, long) override { return E_NOTIMPL; }
};
