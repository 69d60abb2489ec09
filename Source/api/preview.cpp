// StartPreview, StopPreview and the fitting of the video into the host window.
#include "preview.h"

#include <windows.h>
#include <dshow.h>

#include "debug_log.h"
#include "frames.h"
#include "graph_objects.h"
#include "guarded_call.h"
#include "library_state.h"

int32_t StartCameraPreview(Camera &camera)
{
    WriteDirect(L"StartPreview ++\r\n");
    if (!camera.bDeviceOpen.load())
        return Failed(UVCCAM_NO_DEVICE, "StartPreview", Failure::NoDevice);
    if (camera.IsDefault() && g_pfnDeviceStatusCallback.load() == nullptr)
        return Failed(UVCCAM_MISSING, "StartPreview", Failure::NoStatusCallback);
    if (!camera.pGraph)
        return UVCCAM_OK;

    ComPtr<IMediaControl> control;
    HRESULT hr = camera.pGraph.As(&control);
    if (FAILED(hr)) {
        DebugLog(1, L"Error %x: Cannot run preview graph", static_cast<unsigned>(hr));
        return Failed(UVCCAM_FAILED, "StartPreview", Failure::PreviewRun, hr);
    }
    WriteDirect(L"IID_IMediaControl SUcceed ++\r\n");
    OAFilterState state = State_Stopped;
    control->GetState(kStateWaitMs, &state);
    FramePreviewStarted(camera); // the first frame's time counts from here
    hr = control->Run();
    // S_FALSE: the graph is still on its way to running.
    if (FAILED(hr)) {
        DebugLog(1, L"StartPreview: hr = %x, Error = %d\r\n", static_cast<unsigned>(hr),
                 static_cast<int>(GetLastError()));
        control->Stop();
        return Failed(UVCCAM_FAILED, "StartPreview", Failure::PreviewRun, hr);
    }
    WriteDirect(L"StartPreview Succeed ++\r\n");
    camera.bPreviewRunning = true;
    camera.NotifyStatus(UVCCAM_STATUS_PREVIEW_STARTED);
    camera.DeviceStatus() = UVCCAM_STATUS_PREVIEW_STARTED;

    if (const HWND window = camera.PreviewWindow(); window != nullptr && camera.ShowsPreview()) {
        RECT client = {};
        GetClientRect(window, &client);
        SetVideoWindowPosition(camera, client.right - client.left, client.bottom - client.top);
    }
    return UVCCAM_OK;
}

int32_t StopCameraPreview(Camera &camera)
{
    if (!camera.bDeviceOpen.load())
        return Failed(UVCCAM_NO_DEVICE, "StopPreview", Failure::NoDevice);
    if (!camera.bPreviewRunning.load())
        return Failed(UVCCAM_NOT_RUNNING, "StopPreview", Failure::PreviewNotRunning);
    if (!camera.pGraph)
        return UVCCAM_OK;

    ComPtr<IMediaControl> control;
    if (FAILED(camera.pGraph.As(&control))) {
        WriteDirect(L"StopPreview Failed ++\r\n");
        return Failed(UVCCAM_FAILED, "StopPreview", Failure::PreviewStop);
    }
    WriteDirect(L"StopPreview Succeed ++\r\n");
    WriteDirect(L"StopPreview pMC != null \r\n");
    // A paused graph is left paused; only a running one is stopped.
    OAFilterState state = State_Stopped;
    const bool running = control->GetState(kStateWaitMs, &state) >= 0 && state == State_Running;
    HRESULT stopped = running ? control->Stop() : S_OK;
    control.Reset();
    WriteDirect(L"StopPreview stop success \r\n");
    camera.bPreviewRunning = false;
    // After a removal the host has been told already (status 1 or 2).
    if (!camera.bDeviceRemoved.load())
        camera.NotifyStatus(UVCCAM_STATUS_PREVIEW_STOPPED);
    camera.DeviceStatus() = UVCCAM_STATUS_PREVIEW_STOPPED;
    if (const HWND window = camera.PreviewWindow(); window != nullptr)
        InvalidateRect(window, nullptr, TRUE);
    if (FAILED(stopped)) {
        WriteDirect(L"StopPreview Failed ++\r\n");
        return Failed(UVCCAM_FAILED, "StopPreview", Failure::PreviewStop, stopped);
    }
    return UVCCAM_OK;
}

int32_t SetVideoWindowPosition(Camera &camera, int32_t width, int32_t height)
{
    return CatchLogged(L"Exception SetVideoWindowPosition...\r\n", UVCCAM_FAILED,
                       [&]() -> int32_t {
                           if (!camera.bDeviceOpen.load())
                               return UVCCAM_NO_DEVICE;
                           if (!camera.pDisplayControl)
                               return UVCCAM_FAILED;
                           MFVideoNormalizedRect source = {0.0f, 0.0f, 1.0f, 1.0f};
                           RECT target = {0, 0, width, height};
                           HRESULT hr = camera.pDisplayControl->SetVideoPosition(&source, &target);
                           if (FAILED(hr))
                               DebugLog(1, L"SetVideoPosition failed 0x%x %d",
                                        static_cast<unsigned>(hr),
                                        static_cast<int>(GetLastError()));
                           return UVCCAM_OK;
                       });
}

extern "C" int32_t __cdecl StartPreview()
{
    return GuardedCall(L"Exception StartPreview....\r\n", UVCCAM_FAILED,
                       [] { return StartCameraPreview(DefaultCamera()); });
}

extern "C" int32_t __cdecl StopPreview()
{
    return GraphExport(
        L"StopPreview", L"Exception StopPreview....\r\n",
        [] {
            const Camera &camera = DefaultCamera();
            return !camera.bDeviceOpen.load()       ? UVCCAM_NO_DEVICE
                   : !camera.bPreviewRunning.load() ? UVCCAM_NOT_RUNNING
                                                    : UVCCAM_OK;
        },
        [] { return StopCameraPreview(DefaultCamera()); });
}
