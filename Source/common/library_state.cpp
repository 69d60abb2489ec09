/*
 * Defines the library-wide state and the routines that publish the host window pair, cut paths and
 * call the host back.
 */
#include "library_state.h"

#include <strsafe.h>

HINSTANCE g_hModule = nullptr;
namespace {
constexpr HostWindowLink kNoHostWindow = {nullptr, nullptr};
} // namespace
std::atomic<const HostWindowLink *> g_hHostWnd{&kNoHostWindow};
std::atomic<DeviceStatusCallback> g_pfnDeviceStatusCallback{nullptr};
std::atomic<int32_t> g_iDeviceStatus{UVCCAM_STATUS_NO_DEVICE_EVENT};

std::atomic<ATOM> g_libraryWindowClass{0};

void SetHostWindowLink(HWND window, WNDPROC below)
{
    // An unchanged pair is not published again, since each new one takes memory until the process
    // ends.
    const HostWindowLink *current = g_hHostWnd.load();
    if (current->window == window && current->below == below)
        return;
    // Never freed: a window procedure on the host's thread may be reading the old pair.
    g_hHostWnd.store(new HostWindowLink{window, below});
}

void CopyPath(wchar_t (&target)[kPathChars], const wchar_t *source)
{
    target[0] = L'\0';
    if (source != nullptr)
        (void)StringCchCopyNW(target, kPathChars, source, kPathChars - 1);
}

void NotifyHostStatus(int32_t status)
{
    // Loaded once, so the pointer tested is the one called, even if another thread stores null in
    // between.
    DeviceStatusCallback callback = g_pfnDeviceStatusCallback.load();
    if (callback != nullptr) {
        int32_t copy = status;
        callback(&copy);
    }
}
