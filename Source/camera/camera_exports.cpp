// The camera handle API: each export finds the handle's camera, holds it for the call, and runs
// the same routines as the flat API's export under the camera's own lock. No handle export takes
// the API lock, so calls on different cameras run side by side, and a handle's call never waits
// for the flat API's camera.
#include <windows.h>
#include <objbase.h>

#include <memory>

#include "camera.h"
#include "camera_registry.h"
#include "camera_stream.h"
#include "debug_log.h"
#include "device_lifecycle.h"
#include "discovery.h"
#include "frames.h"
#include "graph.h"
#include "guarded_call.h"
#include "preview.h"
#include "xu_transaction.h"

namespace {

// Every call that takes a handle: a handle of no open camera answers UVCCAM_BAD_HANDLE and
// touches nothing; failures name the handle export; the body runs under the camera's lock.
template <typename Body>
int32_t HandleCall(CameraHandle handle, const char *exportName, const wchar_t *exceptionText,
                   Body &&body) noexcept
{
    FailureExportName name(exportName);
    const std::shared_ptr<Camera> camera = CatchLogged(nullptr, std::shared_ptr<Camera>(),
                                                       [handle] { return FindCamera(handle); });
    if (camera == nullptr)
        return Failed(UVCCAM_BAD_HANDLE, exportName, Failure::BadHandle);
    return GuardedCallOn(camera->lock, exceptionText, UVCCAM_FAILED, [&]() -> int32_t {
        // Closed by another thread while this call waited for the camera.
        if (FindCamera(handle) == nullptr)
            return Failed(UVCCAM_BAD_HANDLE, exportName, Failure::BadHandle);
        return body(*camera);
    });
}

// Whether this thread entered an apartment the camera's close must leave: a single-threaded one
// made (or counted once more) here; a thread already in the multithreaded one keeps it.
bool EnterApartment()
{
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return SUCCEEDED(hr);
}

int32_t Open(const char *devicePath, HWND window, CameraStatusCallback statusCallback,
             CameraStillCallback stillCallback, void *context, CameraHandle *out)
{
    const bool entered = EnterApartment();
    auto leave = [entered] {
        if (entered)
            CoUninitialize();
    };
    ComPtr<IMoniker> device;
    if (FindVideoDevice(devicePath, device) != 0) {
        leave();
        return Failed(UVCCAM_FAILED, "OpenCamera", Failure::NoSuchCamera);
    }
    wchar_t path[kPathChars] = {};
    GetDevicePathForMoniker(device.Get(), path);

    const std::shared_ptr<Camera> camera = AddCamera([&](Camera &made) {
        made.window = window;
        made.statusCallback = statusCallback;
        made.stillCallback = stillCallback;
        made.context = context;
        made.ownStillCallback.SetHandleTarget(made.handle, stillCallback, context);
    });
    if (!ReserveDevicePath(*camera, path)) {
        RemoveCamera(camera->handle);
        leave();
        return Failed(UVCCAM_ALREADY_OPEN, "OpenCamera", Failure::CameraHeld);
    }
    const int32_t result = GuardedCallOn(camera->lock, L"Exception OpenCamera...\r\n",
                                         UVCCAM_FAILED, [&]() -> int32_t {
        if (InitDShow(*camera, device.Get()) != 0)
            return Failed(UVCCAM_FAILED, "OpenCamera", Failure::CameraOpen);
        camera->apartmentThread = entered ? GetCurrentThreadId() : 0;
        return UVCCAM_OK;
    });
    if (result != UVCCAM_OK) {
        ReleaseDevicePath(*camera);
        RemoveCamera(camera->handle);
        leave();
        return result;
    }
    *out = camera->handle;
    return UVCCAM_OK;
}

} // namespace

extern "C" int32_t __cdecl OpenCamera(const char *devicePath, HWND window,
                                      CameraStatusCallback statusCallback,
                                      CameraStillCallback stillCallback, void *context,
                                      CameraHandle *camera)
{
    FloatingPointStateKeeper floatingPointState;
    ExportScope scope;
    FailureExportName name("OpenCamera");
    StartFailureRecord();
    if (camera == nullptr || devicePath == nullptr)
        return Failed(UVCCAM_FAILED, "OpenCamera", Failure::NullArgument, E_POINTER);
    *camera = nullptr;
    return CatchLogged(L"Exception OpenCamera...\r\n", UVCCAM_FAILED, [&] {
        return Open(devicePath, window, statusCallback, stillCallback, context, camera);
    });
}

extern "C" int32_t __cdecl CloseCamera(CameraHandle handle)
{
    const int32_t result =
        HandleCall(handle, "CloseCamera", L"Exception CloseCamera...\r\n", [](Camera &camera) {
            UnsubscribeFrames(camera);
            // Also a camera marked closed after its removal: its graph is still held.
            if (camera.bDeviceOpen.load() || camera.pGraph)
                DeInitDShow(camera);
            ReleaseDevicePath(camera);
            RemoveCamera(camera.handle);
            return UVCCAM_OK;
        });
    return result;
}

extern "C" int32_t __cdecl CameraStartPreview(CameraHandle handle)
{
    return HandleCall(handle, "CameraStartPreview", L"Exception StartPreview....\r\n",
                      StartCameraPreview);
}

extern "C" int32_t __cdecl CameraStopPreview(CameraHandle handle)
{
    return HandleCall(handle, "CameraStopPreview", L"Exception StopPreview....\r\n",
                      StopCameraPreview);
}

extern "C" int32_t __cdecl CameraCaptureStill(CameraHandle handle)
{
    return HandleCall(handle, "CameraCaptureStill", L"Exception CaptureStillFrame\r\n",
                      TriggerStill);
}

extern "C" int32_t __cdecl CameraGetFormats(CameraHandle handle, int32_t stillPin,
                                            ImageProperty *records)
{
    return HandleCall(handle, "CameraGetFormats", L"Exception GetImageProperty...\r\n",
                      [&](Camera &camera) { return ListFormats(camera, stillPin, records); });
}

extern "C" int32_t __cdecl CameraSetFormat(CameraHandle handle, int32_t stillPin,
                                           const ImageProperty *format)
{
    return HandleCall(handle, "CameraSetFormat", L"Exception SetResolution",
                      [&](Camera &camera) { return SelectFormat(camera, stillPin, format); });
}

extern "C" int32_t __cdecl CameraGetCurrentFormat(CameraHandle handle, int32_t stillPin,
                                                  ImageProperty *format)
{
    return HandleCall(handle, "CameraGetCurrentFormat",
                      L"Exception GetCurrentImageProperty...\r\n",
                      [&](Camera &camera) { return ReadCurrentFormat(camera, stillPin, format); });
}

extern "C" int32_t __cdecl CameraGetControl(CameraHandle handle, int32_t propertyId,
                                            CameraControlInfo *info)
{
    return HandleCall(handle, "CameraGetControl", L"Exception GetCameraControlProperty...\r\n",
                      [&](Camera &camera) { return GetControl(camera, propertyId, info); });
}

extern "C" int32_t __cdecl CameraSetControl(CameraHandle handle, int32_t propertyId,
                                            int32_t value, int32_t autoMode)
{
    return HandleCall(handle, "CameraSetControl", L"Exception SetCameraControlProperty...\r\n",
                      [&](Camera &camera) {
                          return SetControl(camera, propertyId, value, autoMode);
                      });
}

extern "C" int32_t __cdecl CameraGetVendorControl(CameraHandle handle, int32_t control,
                                                  int32_t *values)
{
    return HandleCall(handle, "CameraGetVendorControl", L"Exception CameraGetVendorControl\r\n",
                      [&](Camera &camera) { return GetVendorControl(camera, control, values); });
}

extern "C" int32_t __cdecl CameraSetVendorControl(CameraHandle handle, int32_t control,
                                                  const int32_t *values, int32_t count)
{
    return HandleCall(handle, "CameraSetVendorControl", L"Exception CameraSetVendorControl\r\n",
                      [&](Camera &camera) {
                          return SetVendorControl(camera, control, values, count);
                      });
}

extern "C" int32_t __cdecl CameraGetFirmwareVersion(CameraHandle handle, FirmwareVersion *version)
{
    return HandleCall(handle, "CameraGetFirmwareVersion", L"Exception GetFirmwareVersion...\r\n",
                      [&](Camera &camera) { return CameraFirmwareVersion(camera, version); });
}

extern "C" int32_t __cdecl CameraGetUniqueID(CameraHandle handle, wchar_t *buffer)
{
    return HandleCall(handle, "CameraGetUniqueID", L"Exception GetUniqueID...\r\n",
                      [&](Camera &camera) { return CameraUniqueID(camera, buffer); });
}

extern "C" int32_t __cdecl CameraSubscribeFrames(CameraHandle handle,
                                                 PreviewFrameCallback callback, void *context,
                                                 int32_t format, int32_t policy,
                                                 int32_t queueDepth)
{
    return HandleCall(handle, "CameraSubscribeFrames", L"Exception SubscribePreviewFrames...\r\n",
                      [&](Camera &camera) -> int32_t {
                          if (!ValidFrameRequest(format, policy, queueDepth))
                              return UVCCAM_FAILED;
                          SubscribeFrames(camera, callback, context, format, policy, queueDepth);
                          // A stopped preview takes the branch at once: its graph is built again.
                          if (camera.bDeviceOpen.load() && !camera.bPreviewRunning.load()) {
                              TearDownGraph(camera);
                              if (FAILED(BuildPreviewGraph(camera)))
                                  return Failed(UVCCAM_FAILED, "CameraSubscribeFrames",
                                                Failure::PreviewGraph);
                          }
                          return UVCCAM_OK;
                      });
}

extern "C" int32_t __cdecl CameraUnsubscribeFrames(CameraHandle handle)
{
    return HandleCall(handle, "CameraUnsubscribeFrames",
                      L"Exception UnsubscribePreviewFrames...\r\n", [](Camera &camera) {
                          UnsubscribeFrames(camera);
                          return UVCCAM_OK;
                      });
}

extern "C" int32_t __cdecl CameraGetLatestFrame(CameraHandle handle, PreviewFrameInfo *frame,
                                                unsigned char *buffer, uint32_t bufferSize)
{
    // Not under the camera's lock, as the flat API's: a streaming camera's call would wait for
    // no reason.
    FailureExportName name("CameraGetLatestFrame");
    if (frame == nullptr)
        return UVCCAM_FAILED;
    const std::shared_ptr<Camera> camera = CatchLogged(nullptr, std::shared_ptr<Camera>(),
                                                       [handle] { return FindCamera(handle); });
    if (camera == nullptr)
        return Failed(UVCCAM_BAD_HANDLE, "CameraGetLatestFrame", Failure::BadHandle);
    return CatchLogged(L"Exception GetLatestPreviewFrame...\r\n", UVCCAM_FAILED,
                       [&] { return CopyLatestFrame(*camera, *frame, buffer, bufferSize); });
}

extern "C" int32_t __cdecl CameraGetFrameStatistics(CameraHandle handle,
                                                    PreviewFrameStatistics *statistics)
{
    return HandleCall(handle, "CameraGetFrameStatistics",
                      L"Exception GetPreviewFrameStatistics...\r\n",
                      [&](Camera &camera) -> int32_t {
                          if (statistics == nullptr)
                              return UVCCAM_FAILED;
                          return FrameStatistics(camera, *statistics);
                      });
}
