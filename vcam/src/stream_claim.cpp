/*
 * Lets one claim at a time hold a device, across processes, through a named mutex held by a helper
 * thread. Acquire starts the thread and waits for its answer; Release signals it to let go and
 * joins it. The handles are closed only after the thread has ended, and a non-null thread_ is what
 * marks the claim as held.
 */
#include "stream_claim.h"

#include <cwctype>

namespace vcam {

namespace {

// The mutex of a device: one name per path, letter case aside, in the session's namespace.
std::wstring ClaimName(const std::wstring &path)
{
    // Hashed because a mutex name may not contain the backslashes of a path. The length is added
    // so that a clash needs an equal hash and an equal length. The longest name is 25 + 8 + 1 + 10
    // = 44 characters, within the 64.
    std::uint32_t hash = 2166136261u;
    for (wchar_t c : path) {
        hash ^= static_cast<std::uint32_t>(std::towlower(c));
        hash *= 16777619u;
    }
    wchar_t name[64];
    wsprintfW(name, L"Local\\uvccam-vcam-stream-%08x-%u", hash,
              static_cast<unsigned>(path.size()));
    return name;
}

void CloseIfOpen(HANDLE &handle)
{
    if (handle != nullptr)
        CloseHandle(handle);
    handle = nullptr;
}

} // namespace

DWORD WINAPI StreamClaim::Hold(void *param)
{
    auto *claim = static_cast<StreamClaim *>(param);
    // A zero timeout: a device in use is refused at once, and Acquire's wait for taken_ stays
    // short.
    const DWORD wait = WaitForSingleObject(claim->mutex_, 0);
    claim->acquired_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    const bool acquired = claim->acquired_;
    HANDLE release = claim->release_, mutex = claim->mutex_;
    SetEvent(claim->taken_);
    if (!acquired)
        return 0;
    WaitForSingleObject(release, INFINITE);
    ReleaseMutex(mutex);
    return 0;
}

HRESULT StreamClaim::Acquire(const std::wstring &path)
{
    if (thread_ != nullptr)
        return S_OK;
    // Created unowned: initial ownership would go to the calling thread, and Hold's thread could
    // not take it.
    mutex_ = CreateMutexW(nullptr, FALSE, ClaimName(path).c_str());
    taken_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HRESULT hr = S_OK;
    if (mutex_ == nullptr || taken_ == nullptr || release_ == nullptr)
        hr = HRESULT_FROM_WIN32(GetLastError());
    else if ((thread_ = CreateThread(nullptr, 0, &StreamClaim::Hold, this, 0, nullptr)) == nullptr)
        hr = HRESULT_FROM_WIN32(GetLastError());
    if (SUCCEEDED(hr)) {
        WaitForSingleObject(taken_, INFINITE);
        if (acquired_)
            return S_OK;
        // The refused thread ends by itself; joined first, as it uses the handles closed below.
        WaitForSingleObject(thread_, INFINITE);
        hr = kDeviceInUse;
    }
    CloseIfOpen(thread_);
    CloseIfOpen(mutex_);
    CloseIfOpen(taken_);
    CloseIfOpen(release_);
    return hr;
}

void StreamClaim::Release()
{
    if (thread_ == nullptr)
        return;
    SetEvent(release_);
    // The thread waits for nothing but the event: joining it cannot wait on a lock.
    WaitForSingleObject(thread_, INFINITE);
    CloseIfOpen(thread_);
    CloseIfOpen(mutex_);
    CloseIfOpen(taken_);
    CloseIfOpen(release_);
    acquired_ = false;
}

} // namespace vcam
