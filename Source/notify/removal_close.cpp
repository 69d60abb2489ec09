#include "removal_close.h"

#include <atomic>

#include "guarded_call.h"
#include "library_state.h"

namespace {

// The reply of the host window's procedure once the close ran there. Any other reply means the
// message never reached DeviceStatusProc.
constexpr LRESULT kRemovalCloseDone = 0x75766363;

std::atomic<DeviceCloseRoutine> g_deviceClose{nullptr};

UINT RemovalCloseMessage()
{
    static const UINT message = RegisterWindowMessageW(L"uvccam.RemovalClose");
    return message;
}

// The host window runs DeviceStatusProc: a window of this process that the library subclassed.
bool HostWindowRunsOurProcedure(HWND host)
{
    DWORD process = 0;
    return host != nullptr && IsWindow(host) && g_pfnHostWndProc.load() != nullptr &&
           GetWindowThreadProcessId(host, &process) != 0 && process == GetCurrentProcessId();
}

// Closes the device only while it is the one whose open had the serial, so never a camera the
// host opened since the removal was heard.
void CloseRemovedDevice(unsigned openSerial)
{
    GuardedCall(L"Exception DeinitializeDevice...\r\n", UVCCAM_FAILED, [openSerial]() -> int32_t {
        const DeviceCloseRoutine close = g_deviceClose.load();
        if (!g_bDeviceOpen.load() || g_deviceOpenSerial.load() != openSerial || close == nullptr)
            return UVCCAM_NO_DEVICE;
        close();
        return UVCCAM_OK;
    });
}

} // namespace

void SetRemovalCloseRoutine(DeviceCloseRoutine close) { g_deviceClose.store(close); }

void CloseAfterRemoval(unsigned openSerial)
{
    if (g_iDeviceStatus.load() != UVCCAM_STATUS_OPEN_DEVICE_REMOVED)
        return;
    HWND host = g_hHostWnd.load();
    if (HostWindowRunsOurProcedure(host) &&
        SendMessageW(host, RemovalCloseMessage(), openSerial, 0) == kRemovalCloseDone)
        return;
    CloseRemovedDevice(openSerial);
}

bool AnswerRemovalClose(UINT message, WPARAM wParam, LRESULT &answer)
{
    if (message != RemovalCloseMessage())
        return false;
    CloseRemovedDevice(static_cast<unsigned>(wParam));
    answer = kRemovalCloseDone;
    return true;
}
