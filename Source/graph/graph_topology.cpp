// BuildPreviewGraph and its helpers: capture pin -> Smart Tee -> Enhanced Video Renderer in the
// host window; still pin -> Sample Grabber (calling the frame callback object) -> Null Renderer.
#include <windows.h>
#include <dshow.h>
#include <evr.h>
#include <mfidl.h>

#include "debug_log.h"
#include "graph.h"
#include "graph_objects.h"
#include "guarded_call.h"
#include "media_foundation.h"
#include "renderer_mixer.h"
#include "sample_grabber_callback.h"

namespace {

constexpr long kBufferCallback = 1; // ISampleGrabber::SetCallback: call BufferCB

int LastError() { return static_cast<int>(GetLastError()); }
unsigned Hex(HRESULT hr) { return static_cast<unsigned>(hr); }

// Logs a failing step with its result and the last error; true when the step failed.
bool StepFailed(HRESULT hr, const wchar_t *failedLine)
{
    // COM methods report through hr and need not set the last error, so the second number may stem
    // from an earlier call.
    if (FAILED(hr)) {
        DebugLog(1, failedLine, Hex(hr), LastError());
        return true;
    }
    return false;
}

// The index-th unconnected output pin of a filter, found by position, not by category.
HRESULT FindOutputPin(Camera &camera, IBaseFilter *filter, int index, ComPtr<IPin> &pin)
{
    // TRUE restricts the search to unconnected pins, so an index shifts once an earlier pin is
    // connected: of two free outputs the second is index 1, and after the first is connected it is
    // index 0.
    return camera.pBuilder->FindPin(filter, PINDIR_OUTPUT, nullptr, nullptr, TRUE, index,
                               pin.ReleaseAndGetAddressOf());
}

// Expects the camera's capture pin to be found already and still unconnected, because
// BuildGraphforDefault, called from here, connects both camera pins. A failed connection is only
// logged; a failure to add a filter, find the still pin or set up the grabber ends the build.
HRESULT BuildStillBranch(Camera &camera)
{
    DebugLog(1, L"BuildPreviewGraph Still Supports\r\n");
    HRESULT hr = camera.pGraph->AddFilter(camera.pGrabberFilter.Get(), L"Sample Grabber");
    if (StepFailed(hr, L"Error AddFilter  SampleGrabber....0x%x %d\r\n"))
        return hr;
    hr = camera.pGraph->AddFilter(camera.pNullRenderer.Get(), L"Null Renderer");
    if (StepFailed(hr, L"Error AddFilter  SampleGrabber....0x%x %d\r\n"))
        return hr;
    hr = FindOutputPin(camera, camera.pCaptureFilter.Get(), 1, camera.pStillCapturePin);
    if (StepFailed(hr, L"BuildPreviewGraph::FindPin failed for Camera Capture Pin 0x%x %d\r\n"))
        return hr;
    WriteDirect(L"BuildPreviewGraph::FindPin passed for Camera Capture Pin\n");

    // A connection that fails leaves the graph usable for what did connect.
    if (!BuildGraphforDefault(camera))
        DebugLog(1, L"BuildPreviewGraph::BuildGraphforDefault failed\r\n");

    hr = camera.pGrabberFilter.As(&camera.pGrabber);
    if (StepFailed(hr, L"BuildPreviewGraph::Query sample grabber failed 0x%x %d\r\n"))
        return hr;
    WriteDirect(L"BuildPreviewGraph::Query sample grabber passed\n");

    SetDefaultStillFormat(camera);
    hr = camera.pGrabber->SetOneShot(TRUE);
    if (StepFailed(hr, L"BuildPreviewGraph::Sample grabber SetOneShot failed 0x%x %d\r\n"))
        return hr;
    hr = camera.pGrabber->SetBufferSamples(TRUE);
    if (StepFailed(hr, L"BuildPreviewGraph::Sample grabber SetBufferSamples failed 0x%x %d\r\n"))
        return hr;
    // The serial goes in before the callback is installed, so a buffer delivered through it
    // already finds the current deviceOpenSerial.
    camera.StillCallback().SetOpenSerial(camera.deviceOpenSerial.load());
    hr = camera.pGrabber->SetCallback(&camera.StillCallback(), kBufferCallback);
    if (StepFailed(hr, L"BuildPreviewGraph::Sample grabber SetCallback failed 0x%x %d\r\n"))
        return hr;
    // The result is not used: a camera without IAMVideoControl keeps its still branch.
    ConfigurStillTrigger(camera);
    return S_OK;
}

// Puts the renderer and the Smart Tee into the graph first, then looks up pins, connects them,
// fetches the control interfaces and registers the graph. An early return leaves the filters and
// connections made so far; TearDownGraph takes them out again before another build.
HRESULT BuildTopology(Camera &camera)
{
    if (!camera.pCaptureFilter)
        return E_FAIL;
    if (!AddVideoRenderer(camera)) {
        DebugLog(1, L"BuildPreviewGraph::AddVideoRenderer failed...\r\n");
        return E_FAIL;
    }
    if (!AddSmartTeeFilter(camera)) {
        DebugLog(1, L"BuildPreviewGraph::ReInitilizeFilter failed...\r\n");
        return E_FAIL;
    }
    // Both camera pins are looked up before anything connects: FindPin counts unconnected pins.
    HRESULT hr = FindOutputPin(camera, camera.pCaptureFilter.Get(), 0, camera.pCameraCapturePin);
    if (StepFailed(hr, L"BuildPreviewGraph::FindPin failed for Camera Capture Pin 0x%x %d\r\n"))
        return hr;
    WriteDirect(L"BuildPreviewGraph::FindPin passed for Camera Capture Pin\n");

    if (camera.pSSC) {
        hr = BuildStillBranch(camera);
        if (FAILED(hr))
            return hr;
    } else {
        // Left from an earlier camera whose open failed: this topology has no still branch.
        camera.pStillCapturePin.Reset();
        camera.pGrabber.Reset();
        camera.pVideoControl.Reset();
        if (!BuildGraphforDefault(camera))
            DebugLog(1, L"BuildPreviewGraph::BuildGraphforDefault failed\r\n");
    }

    // Has to follow BuildGraphforDefault, which looks for the Smart Tee's preview output as the
    // second unconnected one. With the capture output already taken by the frames branch, the
    // preview output would be index 0 and the search for index 1 would fail.
    BuildFrameBranch(camera);

    // A capture filter that lacks either control interface fails the build here, before the graph
    // is registered, so dwRotRegister is not touched.
    hr = camera.pCaptureFilter.As(&camera.pCameraControl);
    if (StepFailed(hr, L"BuildPreviewGraph::Query Camera control failed 0x%x %d\r\n"))
        return hr;
    hr = camera.pCaptureFilter.As(&camera.pVideoProcAmp);
    if (StepFailed(hr, L"BuildPreviewGraph::Query Video Proc Amp failed 0x%x %d\r\n"))
        return hr;

    DebugLog(1, L"Adding Graph to Running Object Table\n");
    // The cookie overwrites dwRotRegister, after which an older entry could no longer be revoked,
    // so TearDownGraph has to run between two builds. The registration's result is also the result
    // of the whole build.
    hr = RegisterGraphInRot(camera.pGraph.Get(), &camera.dwRotRegister);
    if (FAILED(hr)) {
        DebugLog(1, L"Failed to register filter graph with ROT!");
        camera.dwRotRegister = 0;
    }
    return hr;
}

// One connection step of BuildGraphforDefault: false (and its failure line) when it failed.
bool Connected(HRESULT hr, const wchar_t *failedLine, const wchar_t *passedLine)
{
    if (StepFailed(hr, failedLine))
        return false;
    DebugLog(1, passedLine);
    return true;
}

} // namespace

HRESULT BuildPreviewGraph(Camera &camera)
{
    return CatchLogged(L"Exception BuildPreviewGraph...\r\n", E_FAIL, [&camera] { return BuildTopology(camera); });
}

bool AddVideoRenderer(Camera &camera)
{
    return CatchLogged(L"AddVideoRenderer Exception\r\n", false, [&camera] {
        if (!camera.pVideoRenderer)
            return true; // a camera without preview: its Smart Tee's preview output stays open
        AttachRendererMixer(camera.renderer, camera.pVideoRenderer.Get());
        HRESULT hr = MfGetService(camera.pVideoRenderer.Get(), MR_VIDEO_RENDER_SERVICE,
                                  IID_PPV_ARGS(camera.pDisplayControl.ReleaseAndGetAddressOf()));
        if (hr != S_OK) {
            DebugLog(1, L"AddVideoRenderer::MFGetService failed 0x%x %d\r\n", Hex(hr), LastError());
            return false;
        }
        if (camera.pDisplayControl) {
            hr = camera.pDisplayControl->SetVideoWindow(camera.PreviewWindow());
            if (StepFailed(hr, L"AddVideoRenderer::SetVideoWindow failed 0x%x %d\r\n"))
                return false;
            // The picture keeps its proportions and bars fill the rest: a 640x480 picture in a
            // 1280x720 window is scaled by 1.5 to 960x720, with 160 pixels left over on each side.
            hr = camera.pDisplayControl->SetAspectRatioMode(MFVideoARMode_PreservePicture);
            if (StepFailed(hr, L"AddVideoRenderer::SetAspectRatioMode failed 0x%x %d\r\n"))
                return false;
        }
        hr = camera.pGraph->AddFilter(camera.pVideoRenderer.Get(), L"Enhanced Video Renderer");
        return !StepFailed(hr, L"AddVideoRenderer::Error AddFilter EVR....0x%x %d\r\n");
    });
}

bool AddSmartTeeFilter(Camera &camera)
{
    return CatchLogged(L"AddSmartTeeFilter exception..\r\n", false, [&camera] {
        // Each build gets a new Smart Tee, whereas the still branch's grabber, its Null Renderer
        // and the video renderer are made in InitCapFilters and added to the graph again.
        camera.pSmartTee.Reset();
        HRESULT hr = CreateGraphObject(CLSID_SmartTee, camera.pSmartTee);
        if (StepFailed(hr, L"AddSmartTeeFilter::Error creating  SmartTee....0x%x %d\r\n"))
            return false;
        if (FAILED(camera.pGraph->AddFilter(camera.pSmartTee.Get(), L"SmartTee"))) {
            DebugLog(1, L"AddSmartTeeFilter::Error AddFilter  SmartTee....\r\n");
            return false;
        }
        return true;
    });
}

// Connects from the camera outwards, since the Smart Tee's outputs can connect only once its input
// has a format. The first failure ends the method; connections made before it stay, and the
// callers only log the false result.
bool BuildGraphforDefault(Camera &camera)
{
    return CatchLogged(L"Exception BuildGraphforDefault...\r\n", false, [&camera] {
        DebugLog(1, L"---- BuildGraphforDefault ---- \n");
        // With a pin as the source no category is needed, and the builder may insert filters
        // between the pin and the Smart Tee if the two do not connect directly.
        if (!Connected(camera.pBuilder->RenderStream(nullptr, nullptr, camera.pCameraCapturePin.Get(),
                                                nullptr, camera.pSmartTee.Get()),
                       L"BuildPreviewGraph::Rendering the preview Pin to EVR failed 0x%x %d\r\n",
                       L"BuildPreviewGraph::Rendering the preview Pin to EVR passed\n"))
            return false;
        // The Smart Tee's second output is its preview pin; its capture output stays open.
        if (!Connected(FindOutputPin(camera, camera.pSmartTee.Get(), 1, camera.pSmartTeePin),
                       L"BuildPreviewGraph::Finding the Smart Tee Preview Pin failed 0x%x %d\r\n",
                       L"BuildPreviewGraph::Finding the Smart Tee Preview Pin passed\n"))
            return false;
        // pSSC is tested first, so no still pin is rendered for a camera without one. The grabber
        // is passed as the filter in between, so the samples go through it on the way to the Null
        // Renderer.
        if (camera.pSSC &&
            !Connected(camera.pBuilder->RenderStream(nullptr, nullptr, camera.pStillCapturePin.Get(),
                                                camera.pGrabberFilter.Get(), camera.pNullRenderer.Get()),
                       L"BuildPreviewGraph::Rendering the Still Pin failed 0x%x %d\r\n",
                       L"BuildPreviewGraph::Rendering the Still Pin passed\n"))
            return false;
        if (!camera.pVideoRenderer)
            return true;
        return Connected(camera.pBuilder->RenderStream(nullptr, &MEDIATYPE_Video, camera.pSmartTeePin.Get(),
                                                  nullptr, camera.pVideoRenderer.Get()),
                         L"BuildPreviewGraph::Rendering the Smart Tee Preview Pin failed 0x%x %d\r\n",
                         L"BuildPreviewGraph::Rendering the Smart Tee Preview Pin passed\n");
    });
}

HRESULT ConfigurStillTrigger(Camera &camera)
{
    return CatchLogged(L"Exception ConfigurStillTrigger...\r\n", E_FAIL, [&camera] {
        if (!camera.pCaptureFilter)
            return E_FAIL;
        // Only fetches the interface; no still is triggered here. pVideoControl keeps it until
        // ReleaseGraphObjects, or until a build without a still pin clears it.
        HRESULT hr = camera.pCaptureFilter.As(&camera.pVideoControl);
        if (FAILED(hr))
            DebugLog(1, L"Error Query IID_IAMVideoControl 0x%x %d\r\n", Hex(hr), LastError());
        return hr;
    });
}
