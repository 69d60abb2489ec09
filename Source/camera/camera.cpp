#include "camera.h"

#include "api_lock.h"
#include "sample_grabber_callback.h"

namespace {

// A handle's statuses of its own making (3, 4), held until the thread gives its last library lock
// back, then told in the order they came. Plain values: a thread-local with a destructor makes
// every thread that calls an export register it with the C runtime.
struct PendingStatus {
    CameraStatusCallback callback;
    void *context;
    CameraHandle handle;
    int32_t status;
};
constexpr int kPendingStatuses = 16; // a call makes two at the most (a format change: 4, then 3)
thread_local PendingStatus t_pending[kPendingStatuses] = {};
thread_local int t_pendingCount = 0;

void TellPendingStatuses()
{
    for (int i = 0; i < t_pendingCount; ++i) {
        const PendingStatus pending = t_pending[i];
        try {
            pending.callback(pending.context, pending.handle, pending.status);
        } catch (...) {
            // The host's exception ends its own callback, not the library's call.
        }
    }
    t_pendingCount = 0;
}

std::atomic<unsigned> g_lastOpenSerial{0};

} // namespace

Camera::Camera(CameraHandle handle, std::recursive_mutex &lock) : handle(handle), lock(lock) {}

HWND Camera::PreviewWindow() const { return IsDefault() ? g_hHostWnd.load()->window : window; }

std::atomic<int32_t> &Camera::DeviceStatus() { return IsDefault() ? g_iDeviceStatus : status; }

void Camera::NotifyStatus(int32_t code)
{
    if (IsDefault()) {
        NotifyHostStatus(code);
        return;
    }
    if (statusCallback == nullptr)
        return;
    if (t_pendingCount == kPendingStatuses)
        TellPendingStatuses(); // never reached by the library's calls; late beats lost
    t_pending[t_pendingCount++] = {statusCallback, context, handle, code};
    RunOnceUnlocked(TellPendingStatuses);
}

SampleGrabberCallback &Camera::StillCallback()
{
    return IsDefault() ? g_sampleGrabberCallback : ownStillCallback;
}

Camera &DefaultCamera()
{
    static Camera *const camera = new Camera(nullptr, ApiLock());
    return *camera;
}

unsigned NextOpenSerial()
{
    unsigned serial = ++g_lastOpenSerial;
    if (serial == 0) // 0 ties to no camera
        serial = ++g_lastOpenSerial;
    return serial;
}
