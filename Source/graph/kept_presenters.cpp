#include "kept_presenters.h"

#include <d3d9.h>
#include <dxva2api.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "media_foundation.h"

namespace {

// The pool's state, shared by the threads that open and close cameras, the notification thread
// (arrivals) and the maker thread. The mutex is taken last, after the API lock where that is held,
// and never held while waiting, making a presenter or letting one go.
struct Pool {
    std::mutex mutex;
    bool keeping = false;
    std::vector<ComPtr<IMFVideoPresenter>> idle;
    size_t mostIdle = 1; // as many as cameras rendered at once
    int inUse = 0;
    bool making = false;
    int waiting = 0;
    // Signalled while nothing is being made ahead.
    HANDLE madeAhead = CreateEventW(nullptr, TRUE, TRUE, nullptr);
};

// Never destroyed: nothing of it is released at process exit (see the header).
Pool &ThePool()
{
    static Pool *const pool = new Pool;
    return *pool;
}

// With the pool's lock held: returns once nothing is being made ahead.
void WaitUntilNothingIsMade(Pool &pool, std::unique_lock<std::mutex> &lock)
{
    while (pool.making) {
        ++pool.waiting;
        lock.unlock();
        // No messages are handled meanwhile: the maker sends none and needs nothing of this
        // thread, and a host window's procedure must not run inside an open half done.
        WaitForSingleObject(pool.madeAhead, INFINITE);
        lock.lock();
        --pool.waiting;
    }
}

DWORD WINAPI MakeAhead(void *)
{
    ComPtr<IMFVideoPresenter> presenter;
    const HRESULT apartment = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(apartment))
        g_presenterPlatform.makePresenter(true, presenter.GetAddressOf());
    Pool &pool = ThePool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        // Kept even when keeping ended meanwhile: EndKeepingPresenters waits for this and then
        // lets go of every idle presenter. Without room for it, it goes below.
        try {
            if (presenter)
                pool.idle.push_back(std::move(presenter));
        } catch (...) {
        }
        pool.making = false;
        SetEvent(pool.madeAhead);
    }
    presenter.Reset();
    if (SUCCEEDED(apartment))
        CoUninitialize();
    return 0;
}

HRESULT MakeSystemPresenter(bool quiet, IMFVideoPresenter **presenter)
{
    if (!LoadMediaFoundation(quiet ? FailureLine::Quiet : FailureLine::Logged))
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    return MfCreateVideoPresenter(nullptr, __uuidof(IDirect3DDevice9), __uuidof(IMFVideoPresenter),
                                  reinterpret_cast<void **>(presenter));
}

// The states in which a device draws nothing until it is reset or made anew. A device of the
// extended kind answers only S_OK to TestCooperativeLevel; its CheckDeviceState tells.
bool DeviceReportsLost(IDirect3DDevice9 *device)
{
    ComPtr<IDirect3DDevice9Ex> extended;
    const HRESULT state = SUCCEEDED(device->QueryInterface(IID_PPV_ARGS(&extended)))
                              ? extended->CheckDeviceState(nullptr)
                              : device->TestCooperativeLevel();
    // S_PRESENT_OCCLUDED and S_PRESENT_MODE_CHANGED are successes: the device still works.
    return FAILED(state);
}

} // namespace

const PresenterPlatform kSystemPresenterPlatform = {MakeSystemPresenter};
PresenterPlatform g_presenterPlatform = kSystemPresenterPlatform;

void KeepPresenters()
{
    Pool &pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.keeping = true;
}

void EndKeepingPresenters()
{
    std::vector<ComPtr<IMFVideoPresenter>> idle;
    {
        Pool &pool = ThePool();
        std::unique_lock<std::mutex> lock(pool.mutex);
        pool.keeping = false;
        WaitUntilNothingIsMade(pool, lock);
        idle.swap(pool.idle);
    }
    // Each release destroys a Direct3D device: outside the lock.
}

void MakePresenterAhead()
{
    Pool &pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.keeping || pool.making || !pool.idle.empty() || pool.inUse > 0 ||
        pool.madeAhead == nullptr)
        return;
    pool.making = true;
    ResetEvent(pool.madeAhead);
    HANDLE thread = CreateThread(nullptr, 0, MakeAhead, nullptr, 0, nullptr);
    if (thread == nullptr) {
        pool.making = false;
        SetEvent(pool.madeAhead);
        return;
    }
    CloseHandle(thread);
}

ComPtr<IMFVideoPresenter> TakePresenter()
{
    Pool &pool = ThePool();
    for (;;) {
        ComPtr<IMFVideoPresenter> presenter;
        {
            std::unique_lock<std::mutex> lock(pool.mutex);
            // An open never makes a presenter while one is being made ahead.
            WaitUntilNothingIsMade(pool, lock);
            ++pool.inUse;
            pool.mostIdle = std::max(pool.mostIdle, static_cast<size_t>(pool.inUse));
            if (pool.idle.empty())
                break;
            presenter = std::move(pool.idle.back());
            pool.idle.pop_back();
        }
        // A presenter kept idle for long may have lost its device (a display change, a sleep).
        if (!PresenterDeviceLost(presenter.Get()))
            return presenter;
        DiscardPresenter(std::move(presenter));
    }
    ComPtr<IMFVideoPresenter> made;
    if (FAILED(g_presenterPlatform.makePresenter(false, made.GetAddressOf())) || !made) {
        made.Reset();
        std::lock_guard<std::mutex> lock(pool.mutex);
        --pool.inUse;
    }
    return made;
}

void GiveBackPresenter(ComPtr<IMFVideoPresenter> presenter)
{
    if (!presenter)
        return;
    Pool &pool = ThePool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        --pool.inUse;
        if (pool.keeping && pool.idle.size() < pool.mostIdle)
            pool.idle.push_back(std::move(presenter));
    }
    // One that is not kept destroys its device as it goes: outside the lock.
    presenter.Reset();
}

void DiscardPresenter(ComPtr<IMFVideoPresenter> presenter)
{
    if (!presenter)
        return;
    Pool &pool = ThePool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        --pool.inUse;
    }
    presenter.Reset();
}

bool PresenterDeviceLost(IMFVideoPresenter *presenter)
{
    if (presenter == nullptr)
        return false;
    ComPtr<IDirect3DDeviceManager9> manager;
    if (FAILED(MfGetService(presenter, MR_VIDEO_ACCELERATION_SERVICE, IID_PPV_ARGS(&manager))) ||
        !manager)
        return false;
    HANDLE handle = nullptr;
    if (FAILED(manager->OpenDeviceHandle(&handle)))
        return true;
    ComPtr<IDirect3DDevice9> device;
    const HRESULT locked = manager->LockDevice(handle, &device, FALSE);
    bool lost = false;
    if (SUCCEEDED(locked)) {
        lost = !device || DeviceReportsLost(device.Get());
        manager->UnlockDevice(handle, FALSE);
    } else {
        // Locked by whoever uses it now: in use, so working.
        lost = locked != DXVA2_E_VIDEO_DEVICE_LOCKED;
    }
    manager->CloseDeviceHandle(handle);
    return lost;
}

KeptPresenterCounts CountKeptPresenters()
{
    Pool &pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return {static_cast<int>(pool.idle.size()), pool.inUse, pool.making, pool.waiting};
}
