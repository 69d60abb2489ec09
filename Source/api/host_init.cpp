// Library start and stop for the host: InitializeDShow and DeinitializeDShow.
#include <windows.h>
#include <objbase.h>

#include "device_notifications.h"
#include "guarded_call.h"
#include "host_window_proc.h"
#include "kept_presenters.h"
#include "library_state.h"
#include "library_window.h"
#include "sample_grabber_callback.h"

extern "C" int32_t __cdecl InitializeDShow(HWND hostWindow, DeviceStatusCallback statusCallback,
                                           FrameCallback frameCallback)
{
    if (statusCallback == nullptr || hostWindow == nullptr || frameCallback == nullptr)
        return Failed(UVCCAM_MISSING, "InitializeDShow", Failure::NullArgument, E_POINTER);
    return GuardedCall(L"Exception InitializeDShow....\r\n", UVCCAM_FAILED, [&]() -> int32_t {
        // S_FALSE: this thread is in the apartment already.
        if (const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(hr))
            return Failed(UVCCAM_FAILED, "InitializeDShow", Failure::ComApartment, hr);
        g_pfnDeviceStatusCallback.store(statusCallback);
        g_sampleGrabberCallback.SetFrameCallback(frameCallback);
        KeepPresenters();
        // The window that takes the removal close and the work that waits for the exports on
        // this thread, whatever the host window's procedures do.
        MakeLibraryWindow();
        return SubclassHostWindow(hostWindow);
    });
}

extern "C" int32_t __cdecl DeinitializeDShow()
{
    // Inside the FrameCallback, COM is left on the device's thread, whose apartment the host
    // entered, not on the delivery thread; the call belongs to no camera.
    return GraphExport(
        L"DeinitializeDShow", L"Exception DeinitializeDShow....\r\n", [] { return UVCCAM_OK; },
        []() -> int32_t {
            EndDeviceNotifications();
            EndKeepingPresenters();
            CoUninitialize();
            return UVCCAM_OK;
        },
        false);
}
