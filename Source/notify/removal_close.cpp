#include "removal_close.h"

#include <atomic>

#include "camera_registry.h"
#include "guarded_call.h"
#include "library_state.h"

namespace {

std::atomic<DeviceCloseRoutine> g_deviceClose{nullptr};
std::atomic<DeviceCloseRoutine> g_markClosed{nullptr};

bool OnThread(HWND window, DWORD thread)
{
    DWORD process = 0;
    return window != nullptr && IsWindow(window) &&
           GetWindowThreadProcessId(window, &process) == thread &&
           process == GetCurrentProcessId();
}

// The host window runs DeviceStatusProc on the device's thread: a window of this process that the
// library subclassed there.
bool HostWindowTakesTheClose(const HostWindowLink &link, DWORD deviceThread)
{
    return link.below != nullptr && OnThread(link.window, deviceThread);
}

bool Taken(LRESULT answer) { return answer == kRemovalCloseDone || answer == kRemovalCloseHeld; }

// The close message to the library's window on the thread that opened the camera. A handle's
// opener may be a thread that handles its messages only now and then: the notification thread
// waits for it no longer than a held close would, and the camera is then marked closed (a close
// that arrives later finds nothing left to close).
LRESULT SendToOpener(const Camera &camera, HWND window, unsigned openSerial)
{
    if (camera.IsDefault())
        return SendMessageW(window, RemovalCloseMessage(), openSerial, 0);
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(window, RemovalCloseMessage(), openSerial, 0, SMTO_NORMAL,
                            kHeldCloseGraceMs, &answer) == 0)
        return 0;
    return static_cast<LRESULT>(answer);
}

bool StillTheRemovedDevice(Camera &camera, unsigned openSerial)
{
    return camera.bDeviceOpen.load() && camera.deviceOpenSerial.load() == openSerial &&
           camera.bDeviceRemoved.load() &&
           camera.DeviceStatus().load() == UVCCAM_STATUS_OPEN_DEVICE_REMOVED;
}

// Under the camera's lock, so the device cannot change between the look and the routine.
void RunIfStillRemoved(unsigned openSerial, DeviceCloseRoutine routine)
{
    const std::shared_ptr<Camera> camera = CameraOfOpen(openSerial);
    if (camera == nullptr)
        return;
    GuardedCallOn(camera->lock, L"Exception DeinitializeDevice...\r\n", UVCCAM_FAILED,
                  [&camera, openSerial, routine]() -> int32_t {
                      if (routine == nullptr || !StillTheRemovedDevice(*camera, openSerial))
                          return UVCCAM_NO_DEVICE;
                      routine(*camera);
                      return UVCCAM_OK;
                  });
}

// A close held on a thread that has not handled its messages since: taken back, so that it never
// runs there, and the camera marked closed. That thread has not heard the removal either, so
// what the status says now is no answer of the host's to it.
struct HeldClose {
    HandOverId id;
    unsigned openSerial;
};

VOID CALLBACK HeldCloseExpired(PTP_CALLBACK_INSTANCE, PVOID context, PTP_TIMER timer)
{
    const HeldClose held = *static_cast<HeldClose *>(context);
    delete static_cast<HeldClose *>(context);
    CloseThreadpoolTimer(timer);
    // Under the lock first: the thread may be finishing an export, and once it has begun its
    // drain the close is its own again.
    const std::shared_ptr<Camera> camera = CameraOfOpen(held.openSerial);
    if (camera == nullptr) {
        TakeBackHandOver(held.id); // its camera is gone: the item would be dropped anyway
        return;
    }
    GuardedCallOn(camera->lock, L"Exception DeinitializeDevice...\r\n", UVCCAM_FAILED,
                  [&held, &camera]() -> int32_t {
                      const DeviceCloseRoutine markClosed = g_markClosed.load();
                      if (markClosed == nullptr || !TakeBackHandOver(held.id))
                          return UVCCAM_OK;
                      if (camera->bDeviceOpen.load() &&
                          camera->deviceOpenSerial.load() == held.openSerial &&
                          camera->bDeviceRemoved.load())
                          markClosed(*camera);
                      return UVCCAM_OK;
                  });
}

// On a thread of the system's pool: the thread that holds the close may never run again.
void ArmFallback(HandOverId id, unsigned openSerial)
{
    auto *held = new HeldClose{id, openSerial};
    PTP_TIMER timer = CreateThreadpoolTimer(HeldCloseExpired, held, nullptr);
    if (timer == nullptr) {
        delete held;
        return;
    }
    // Relative due times are negative, in 100-nanosecond units.
    ULARGE_INTEGER due;
    due.QuadPart = static_cast<ULONGLONG>(-static_cast<LONGLONG>(kHeldCloseGraceMs) * 10000);
    FILETIME dueTime = {due.LowPart, due.HighPart};
    SetThreadpoolTimer(timer, &dueTime, 0, 0);
}

} // namespace

UINT RemovalCloseMessage()
{
    static const UINT message = RegisterWindowMessageW(L"uvccam.RemovalClose");
    return message;
}

void SetRemovalCloseRoutine(DeviceCloseRoutine close) { g_deviceClose.store(close); }

void SetRemovalMarkClosedRoutine(DeviceCloseRoutine markClosed) { g_markClosed.store(markClosed); }

void CloseAfterRemoval(unsigned openSerial)
{
    const std::shared_ptr<Camera> camera = CameraOfOpen(openSerial);
    if (camera == nullptr)
        return;
    const DWORD deviceThread = camera->deviceOwnerThread.load();
    // The flat API's host window, subclassed by the library; a handle's camera goes straight to
    // the library's window on the thread that opened it.
    const HostWindowLink &host = *g_hHostWnd.load(); // one pair: the window and its procedure
    if (camera->IsDefault() && HostWindowTakesTheClose(host, deviceThread) &&
        Taken(SendMessageW(host.window, RemovalCloseMessage(), openSerial, 0)))
        return;
    const HandOverTarget own{deviceThread, camera->hOpenerWnd.load()};
    if (IsLiveTarget(own) && Taken(SendToOpener(*camera, own.window, openSerial)))
        return;
    // The graph's objects belong to the device's thread: nothing of them is touched elsewhere.
    RunIfStillRemoved(openSerial, GetCurrentThreadId() == deviceThread ? g_deviceClose.load()
                                                                       : g_markClosed.load());
}

LRESULT RunRemovalClose(unsigned openSerial)
{
    RunIfStillRemoved(openSerial, g_deviceClose.load());
    return kRemovalCloseDone;
}

LRESULT HoldRemovalClose(unsigned openSerial, const HandOverTarget &here)
{
    const HandOverId id =
        HandOver(here, openSerial, [openSerial] { RunRemovalClose(openSerial); });
    if (id == 0)
        return RunRemovalClose(openSerial);
    ArmFallback(id, openSerial);
    return kRemovalCloseHeld;
}
