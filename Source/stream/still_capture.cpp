// CaptureStillFrame (the camera's still trigger) and GetAverageFrameRate (the preview renderer's
// drawing rate).
#include <windows.h>
#include <dshow.h>

#include "debug_log.h"
#include "graph_objects.h"
#include "camera_stream.h"
#include "guarded_call.h"
#include "library_state.h"

int32_t TriggerStill(Camera &camera)
{
    if (!camera.bDeviceOpen.load())
        return Failed(UVCCAM_NO_DEVICE, "CaptureStillFrame", Failure::NoDevice);
    if (!camera.pSSC || !camera.pVideoControl || !camera.pGrabber)
        return Failed(UVCCAM_FAILED, "CaptureStillFrame", Failure::NoStillCapture);
    // The grabber lets one sample through per SetOneShot(TRUE) and nothing after it, and neither
    // stopping nor running the graph re-arms it: arm it for the still this trigger asks for.
    camera.pGrabber->SetOneShot(TRUE);
    // The still arrives later, on the still branch's streaming thread; nothing waits for it.
    const HRESULT hr = camera.pVideoControl->SetMode(camera.pStillCapturePin.Get(), VideoControlFlag_Trigger);
    if (FAILED(hr))
        DebugLog(1, L"Error CaptureStillFrame....0x%x %d\r\n", static_cast<unsigned>(hr),
                 static_cast<int>(GetLastError()));
    return UVCCAM_OK;
}

namespace {

double ReadAverageFrameRate(Camera &camera)
{
    // The Enhanced Video Renderer filter has no IQualProp under Wine (only its presenter does),
    // so there the answer is 0.
    if (!camera.pVideoRenderer)
        return 0.0;
    ComPtr<IQualProp> quality;
    if (FAILED(camera.pVideoRenderer->QueryInterface(
            IID_IQualProp, reinterpret_cast<void **>(quality.GetAddressOf()))))
        return 0.0;
    int hundredths = 0; // frames per second times 100
    if (quality->get_AvgFrameRate(&hundredths) != S_OK)
        return 0.0;
    return static_cast<double>(hundredths / 100);
}

} // namespace

extern "C" int32_t __cdecl CaptureStillFrame()
{
    return GuardedCall(L"Exception CaptureStillFrame\r\n", UVCCAM_FAILED,
                       [] { return TriggerStill(DefaultCamera()); });
}

extern "C" double __cdecl GetAverageFrameRate()
{
    return GuardedCall(L"Exception GetAverageFrameRate....\r\n", 0.0,
                       [] { return ReadAverageFrameRate(DefaultCamera()); });
}
