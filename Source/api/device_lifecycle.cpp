// InitializeDevice and DeinitializeDevice, and the open and close sequences behind them.
#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <cwchar>

#include "debug_log.h"
#include "device_lifecycle.h"
#include "discovery.h"
#include "frame_delivery.h"
#include "frames.h"
#include "graph.h"
#include "graph_objects.h"
#include "guarded_call.h"
#include "hand_over.h"
#include "library_state.h"
#include "library_window.h"
#include "preview.h"
#include "camera_registry.h"
#include "xu_channel.h"

namespace {

// Stopping a stopped graph changes nothing.
void StopGraphQuietly(Camera &camera)
{
    ComPtr<IMediaControl> control;
    if (camera.pGraph && SUCCEEDED(camera.pGraph.As(&control)))
        control->Stop();
}

// The part of the close that touches the graph and the apartment: only on the device's thread.
void ReleaseDevice(Camera &camera)
{
    StopGraphQuietly(camera);
    camera.bPreviewRunning = false;
    camera.bDeviceRemoved = false;
    ReleaseGraphObjects(camera);
    camera.pDeviceMoniker.Reset();
    DeinitExtUnit(camera);
    camera.bExtensionUnitReady = false;
    camera.bDeviceOpen = false;
    ReleaseDevicePath(camera);
    // The apartment the open entered: the flat API's device selection enters one at every
    // open; a handle's open enters its own on the thread that opened it.
    if (camera.IsDefault()) {
        CoUninitialize();
    } else if (camera.apartmentThread == GetCurrentThreadId()) {
        camera.apartmentThread = 0;
        CoUninitialize();
    }
    // Stills and frames the camera delivered before its graph stopped still reach the host,
    // before the close returns to it.
    AwaitStillsAfterClose(camera.deviceOpenSerial.load());
    AwaitFramesAfterClose(camera);
}

int32_t OpenSequence(Camera &camera, IMoniker *device)
{
    camera.bDeviceOpen = false;
    WriteDirect(L"InitDShow....\r\n");
    std::wmemset(camera.szDevicePath, L'\0', kPathChars);
    camera.bExtensionUnitReady = false;
    // A removal heard before this open (also one whose device the host closed inside its status
    // callback) says nothing about this device: its StopPreview reports status 4 again.
    camera.bDeviceRemoved = false;
    camera.deviceOpenSerial = NextOpenSerial();
    camera.deviceOwnerThread = GetCurrentThreadId();
    camera.hOpenerWnd = ThisThreadLibraryWindow();

    // A reference of its own: a later listing or selection lets go of the selection's moniker.
    camera.pDeviceMoniker = device;
    HRESULT hr = InitCapFilters(camera);
    if (FAILED(hr)) {
        // Nothing of a failed open stays alive: the camera's filter is let go at once.
        WriteDirect(L"InitCapFilters Failed....\r\n");
        RecordFailure(nullptr, Failure::CameraFilter, hr);
        ReleaseGraphObjects(camera);
        camera.pDeviceMoniker.Reset();
        return hr;
    }
    WriteDirect(L"InitCapFilters Passed....\r\n");

    hr = BuildPreviewGraph(camera);
    if (FAILED(hr)) {
        WriteDirect(L"BuildPreviewGraph Failed....\r\n");
        RecordFailure(nullptr, Failure::PreviewGraph, hr);
        ReleaseGraphObjects(camera);
        camera.pDeviceMoniker.Reset();
        camera.bDeviceOpen = false;
        return hr;
    }

    GetDevicePathForMoniker(camera.pDeviceMoniker.Get(), camera.szDevicePath);
    WriteDirect(L"InitExtensionUnit Dshow....\r\n");
    if (InitExtensionUnit(camera, camera.szDevicePath)) {
        WriteDirect(L"InitExtensionUnit success....\r\n");
        camera.bExtensionUnitReady = true;
    }
    camera.bDeviceOpen = true;
    return hr >= 0 ? 0 : hr;
}

void CloseSequence(Camera &camera)
{
    WriteDirect(L"DeInitDShow....\r\n");
    // The device is still open here, so StopPreview does its work and reports status 4 unless
    // the close follows a removal.
    // A handle's camera goes by the preview itself: its host always hears the stop.
    const bool previewing = camera.IsDefault()
                                ? camera.DeviceStatus().load() == UVCCAM_STATUS_PREVIEW_STARTED
                                : camera.bPreviewRunning.load();
    if (previewing || camera.bDeviceRemoved.load())
        StopCameraPreview(camera);
    // A preview whose status was overwritten since it started (an arrival reports 0) still runs
    // here: it stops without a word to the host, so the graph never comes apart while streaming
    // and the next device starts with the preview flag clear.
    ReleaseDevice(camera);
}

} // namespace

int32_t InitDShow(Camera &camera, IMoniker *device)
{
    return CatchLogged(L"Exception InitDShow....\r\n", 1,
                       [&camera, device] { return OpenSequence(camera, device); });
}

void DeInitDShow(Camera &camera)
{
    CatchLogged(L"Exception DeInitshow....\r\n", 0, [&camera] {
        CloseSequence(camera);
        return 0;
    });
}

void MarkDeviceClosed(Camera &camera)
{
    camera.bDeviceOpen = false;
    camera.bPreviewRunning = false;
    camera.bExtensionUnitReady = false;
    // The graph is released on its own thread, at that thread's next export or drain, unless
    // another camera has been opened by then.
    const HandOverTarget device{camera.deviceOwnerThread.load(), camera.hOpenerWnd.load()};
    // The camera itself lives on while the item is queued: a handle closed meanwhile is freed
    // once its item has run or been dropped.
    std::shared_ptr<Camera> kept = camera.IsDefault() ? nullptr : FindCamera(camera.handle);
    Camera *const target = &camera;
    HandOver(device, camera.deviceOpenSerial.load(), [target, kept] {
        CatchLogged(L"Exception DeInitshow....\r\n", 0, [target] {
            ReleaseDevice(*target);
            return 0;
        });
    }, HandOverRun::OnDrainOrExportEntry);
}

extern "C" int32_t __cdecl InitializeDevice(const char *devicePath)
{
    if (devicePath == nullptr)
        return Failed(UVCCAM_DEVICE_OPEN_FAILED, "InitializeDevice", Failure::NullArgument,
                      E_POINTER);
    return GuardedCall(L"Exception InitializeDevice...\r\n", UVCCAM_DEVICE_OPEN_FAILED,
                       [&]() -> int32_t {
                           Camera &camera = DefaultCamera();
                           // Another open is refused without looking at the path.
                           if (camera.bDeviceOpen.load())
                               return UVCCAM_DEVICE_READY;
                           if (EnumerateVideoDevices(devicePath) != 0)
                               return Failed(UVCCAM_DEVICE_OPEN_FAILED, "InitializeDevice",
                                             Failure::NoSuchCamera);
                           // A device a camera handle holds is not opened twice.
                           wchar_t selectedPath[kPathChars] = {};
                           GetDevicePathForMoniker(g_pSelectedMoniker.Get(), selectedPath);
                           if (!ReserveDevicePath(camera, selectedPath)) {
                               return Failed(UVCCAM_DEVICE_OPEN_FAILED, "InitializeDevice",
                                             Failure::CameraHeld);
                           }
                           if (InitDShow(camera, g_pSelectedMoniker.Get()) != 0) {
                               ReleaseDevicePath(camera);
                               DebugLog(1, L"InitializeDevice failed\r\n");
                               return Failed(UVCCAM_DEVICE_OPEN_FAILED, "InitializeDevice",
                                             Failure::CameraOpen);
                           }
                           DebugLog(1, L"InitializeDevice passed\r\n");
                           return camera.bExtensionUnitReady.load()
                                      ? UVCCAM_DEVICE_READY
                                      : Failed(UVCCAM_DEVICE_OPEN_FAILED, "InitializeDevice",
                                               Failure::VendorChannelUnreachable);
                       });
}

extern "C" int32_t __cdecl DeinitializeDevice()
{
    return GraphExport(
        L"DeinitializeDevice", L"Exception DeinitializeDevice...\r\n",
        [] { return DefaultCamera().bDeviceOpen.load() ? UVCCAM_OK : UVCCAM_NO_DEVICE; },
        []() -> int32_t {
            Camera &camera = DefaultCamera();
            if (!camera.bDeviceOpen.load())
                return Failed(UVCCAM_NO_DEVICE, "DeinitializeDevice", Failure::NoDevice);
            DeInitDShow(camera);
            return UVCCAM_OK;
        });
}
