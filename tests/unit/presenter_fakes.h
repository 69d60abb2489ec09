// Fake presenters for the kept presenters and the renderer's mixer: each answers its device
// manager as a test sets it, and a fake maker hands them out in place of the platform's, counting
// what it was asked.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <dxva2api.h>
#include <evr.h>
#include <mferror.h>
#include <mfidl.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include "fake_com.h"
#include "kept_presenters.h"

// The device manager of a fake presenter: the answers to opening and locking its device.
class FakeDeviceManager final : public FakeCom<IDirect3DDeviceManager9> {
public:
    HRESULT STDMETHODCALLTYPE ResetDevice(IDirect3DDevice9 *, UINT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenDeviceHandle(HANDLE *handle) override
    {
        *handle = reinterpret_cast<HANDLE>(1);
        if (SUCCEEDED(openResult))
            ++openHandles;
        return openResult;
    }
    HRESULT STDMETHODCALLTYPE CloseDeviceHandle(HANDLE) override
    {
        --openHandles;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TestDevice(HANDLE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockDevice(HANDLE, IDirect3DDevice9 **device, BOOL) override
    {
        *device = nullptr;
        return lockResult;
    }
    HRESULT STDMETHODCALLTYPE UnlockDevice(HANDLE, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetVideoService(HANDLE, REFIID, void **) override
    {
        return E_NOTIMPL;
    }

    HRESULT openResult = S_OK;
    // Only failures: a fake has no device to lend. DXVA2_E_VIDEO_DEVICE_LOCKED is a device in use.
    HRESULT lockResult = DXVA2_E_VIDEO_DEVICE_LOCKED;
    int openHandles = 0; // left open: the check leaks a handle
};

// A presenter that renders nothing: its identity, its references and its device manager.
class FakePresenter final : public FakeCom<IMFVideoPresenter, IMFGetService> {
public:
    HRESULT STDMETHODCALLTYPE OnClockStart(MFTIME, LONGLONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnClockStop(MFTIME) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnClockPause(MFTIME) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnClockRestart(MFTIME) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnClockSetRate(MFTIME, float) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ProcessMessage(MFVP_MESSAGE_TYPE, ULONG_PTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetCurrentMediaType(IMFVideoMediaType **) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetService(REFGUID service, REFIID iid, void **object) override
    {
        *object = nullptr;
        if (!exposesDevice || !IsEqualGUID(service, MR_VIDEO_ACCELERATION_SERVICE))
            return MF_E_UNSUPPORTED_SERVICE;
        return manager.QueryInterface(iid, object);
    }

    FakeDeviceManager manager;
    bool exposesDevice = true;
};

// Stands in for the platform's maker while it lives: hands out the presenters of the test in
// order (none left: the make fails), and records each call. With hold set, a make waits until
// the test releases it.
class FakePresenterMaker {
public:
    struct Call {
        DWORD thread;
        bool quiet;
    };

    FakePresenterMaker() : hold_(CreateEventW(nullptr, TRUE, TRUE, nullptr))
    {
        current_ = this;
        g_presenterPlatform = {Make};
    }
    ~FakePresenterMaker()
    {
        // Nothing of this maker stays in the pool for the next test, and a make still held by a
        // test that failed ends.
        Release();
        EndKeepingPresenters();
        g_presenterPlatform = kSystemPresenterPlatform;
        current_ = nullptr;
        CloseHandle(hold_);
    }
    FakePresenterMaker(const FakePresenterMaker &) = delete;
    FakePresenterMaker &operator=(const FakePresenterMaker &) = delete;

    void Offer(FakePresenter &presenter)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        offered_.push_back(&presenter);
    }
    void Hold() { ResetEvent(hold_); }
    void Release() { SetEvent(hold_); }
    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    int Started() const { return started_.load(); }

private:
    static HRESULT Make(bool quiet, IMFVideoPresenter **presenter)
    {
        FakePresenterMaker &maker = *current_;
        ++maker.started_;
        WaitForSingleObject(maker.hold_, INFINITE);
        std::lock_guard<std::mutex> lock(maker.mutex_);
        maker.calls_.push_back({GetCurrentThreadId(), quiet});
        *presenter = nullptr;
        if (maker.offered_.empty())
            return E_OUTOFMEMORY;
        *presenter = maker.offered_.front();
        maker.offered_.pop_front();
        (*presenter)->AddRef();
        return S_OK;
    }

    static inline FakePresenterMaker *current_ = nullptr;
    HANDLE hold_;
    std::mutex mutex_;
    std::deque<FakePresenter *> offered_;
    std::vector<Call> calls_;
    std::atomic<int> started_{0};
};
