#include "removal_close.h"

#include <atomic>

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

bool StillTheRemovedDevice(unsigned openSerial)
{
    return g_bDeviceOpen.load() && g_deviceOpenSerial.load() == openSerial &&
           g_bDeviceRemoved.load() &&
           g_iDeviceStatus.load() == UVCCAM_STATUS_OPEN_DEVICE_REMOVED;
}

// Under the lock, so the device cannot change between the look and the routine.
void RunIfStillRemoved(unsigned openSerial, DeviceCloseRoutine routine)
{
    GuardedCall(L"Exception DeinitializeDevice...\r\n", UVCCAM_FAILED,
                [openSerial, routine]() -> int32_t {
                    if (routine == nullptr || !StillTheRemovedDevice(openSerial))
                        return UVCCAM_NO_DEVICE;
                    routine();
                    return UVCCAM_OK;
                });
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
    const DWORD deviceThread = g_deviceOwnerThread.load();
    const HostWindowLink &host = *g_hHostWnd.load(); // one pair: the window and its procedure
    if (HostWindowTakesTheClose(host, deviceThread) &&
        SendMessageW(host.window, RemovalCloseMessage(), openSerial, 0) == kRemovalCloseDone)
        return;
    HWND own = g_hOpenerWnd.load();
    if (OnThread(own, deviceThread) &&
        SendMessageW(own, RemovalCloseMessage(), openSerial, 0) == kRemovalCloseDone)
        return;
    // The graph's objects belong to the device's thread: nothing of them is touched elsewhere.
    RunIfStillRemoved(openSerial, GetCurrentThreadId() == deviceThread ? g_deviceClose.load()
                                                                       : g_markClosed.load());
}

void RunRemovalClose(unsigned openSerial) { RunIfStillRemoved(openSerial, g_deviceClose.load()); }
