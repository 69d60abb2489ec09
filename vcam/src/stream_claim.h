// A camera streams to one client at a time, as the class driver lets one application open its
// streaming interface: while a filter instance of a device is paused or running, every other
// instance of that device, in this process or another, is refused.
//
// The claim is a named mutex keyed by the device path, so processes share it. A mutex belongs
// to a thread, and a filter's Pause and Stop may come on different threads, so each claim has a
// thread of its own that takes the mutex, holds it until the claim is let go, and releases it.
// A process that dies while streaming takes that thread with it: the mutex is then abandoned,
// and the next claim takes it as a free one.
#pragma once

#include <windows.h>

#include <string>

namespace vcam {

// What the class driver answers a second client whose graph pauses or runs while another
// application streams the camera: HRESULT_FROM_WIN32(ERROR_NO_SYSTEM_RESOURCES).
constexpr HRESULT kDeviceInUse = HRESULT_FROM_WIN32(ERROR_NO_SYSTEM_RESOURCES);

class StreamClaim {
public:
    StreamClaim() = default;
    StreamClaim(const StreamClaim &) = delete;
    StreamClaim &operator=(const StreamClaim &) = delete;
    ~StreamClaim() { Release(); }

    // Claims the device of path: S_OK (also when this claim holds it already), kDeviceInUse
    // while another claim holds it, or the failure of the platform's calls.
    HRESULT Acquire(const std::wstring &path);
    // Lets the device go; nothing when this claim holds nothing.
    void Release();
    bool Held() const { return thread_ != nullptr; }

private:
    static DWORD WINAPI Hold(void *claim);

    HANDLE mutex_ = nullptr;
    HANDLE thread_ = nullptr;
    HANDLE taken_ = nullptr;   // the thread has answered
    HANDLE release_ = nullptr; // the thread is to let go
    bool acquired_ = false;
};

} // namespace vcam
