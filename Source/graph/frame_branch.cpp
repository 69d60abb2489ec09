// The frames branch, when the host has subscribed to the preview frames: the Smart Tee's capture
// output -> a Sample Grabber of its own (SampleCB) -> a Null Renderer, in the camera's format or
// in the RGB the host asked for (the platform's own decoders in between).
#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include "debug_log.h"
#include "frames.h"
#include "graph.h"
#include "graph_objects.h"
#include "guarded_call.h"
#include "platform_extras.h"
#include "uvccam.h"

namespace {

constexpr long kSampleCallback = 0; // ISampleGrabber::SetCallback: call SampleCB

// The type the branch's grabber takes: any the camera gives, or the RGB the host asked for.
void RequestType(ISampleGrabber *grabber, int32_t format)
{
    AM_MEDIA_TYPE type = {};
    type.majortype = MEDIATYPE_Video;
    if (format == UVCCAM_FRAMES_NATIVE)
        return; // no type at all: the grabber accepts the camera's own
    type.subtype = format == UVCCAM_FRAMES_RGB24 ? MEDIASUBTYPE_RGB24 : MEDIASUBTYPE_RGB32;
    type.formattype = FORMAT_VideoInfo;
    grabber->SetMediaType(&type);
}

HRESULT ConnectBranch(Camera &camera, int32_t format)
{
    HRESULT hr = CreateGraphObject(CLSID_SampleGrabber, camera.pFrameGrabberFilter);
    if (SUCCEEDED(hr))
        hr = CreateGraphObject(CLSID_NullRenderer, camera.pFrameNullRenderer);
    if (SUCCEEDED(hr))
        hr = camera.pGraph->AddFilter(camera.pFrameGrabberFilter.Get(), L"Frame Grabber");
    if (SUCCEEDED(hr))
        hr = camera.pGraph->AddFilter(camera.pFrameNullRenderer.Get(), L"Frame Null Renderer");
    ComPtr<ISampleGrabber> grabber;
    if (SUCCEEDED(hr))
        hr = camera.pFrameGrabberFilter.As(&grabber);
    ComPtr<ISampleGrabberCB> callback = MakeFrameGrabberCallback(camera);
    if (SUCCEEDED(hr) && !callback)
        hr = E_UNEXPECTED;
    if (SUCCEEDED(hr)) {
        RequestType(grabber.Get(), format);
        grabber->SetOneShot(FALSE);
        grabber->SetBufferSamples(FALSE);
        hr = grabber->SetCallback(callback.Get(), kSampleCallback);
    }
    // The Smart Tee's capture output: once its preview output is connected, the only one left.
    ComPtr<IPin> capture;
    if (SUCCEEDED(hr))
        hr = camera.pBuilder->FindPin(camera.pSmartTee.Get(), PINDIR_OUTPUT, nullptr, nullptr, TRUE, 0,
                                 &capture);
    if (SUCCEEDED(hr))
        hr = camera.pBuilder->RenderStream(nullptr, nullptr, capture.Get(), camera.pFrameGrabberFilter.Get(),
                                      camera.pFrameNullRenderer.Get());
    if (FAILED(hr))
        return hr;
    AM_MEDIA_TYPE connected = {};
    if (SUCCEEDED(grabber->GetConnectedMediaType(&connected))) {
        ComPtr<IAMDroppedFrames> drops;
        if (camera.pCameraCapturePin)
            camera.pCameraCapturePin.As(&drops);
        FrameBranchConnected(camera, connected, drops.Get());
        FreeMediaTypeContents(connected);
    }
    return S_OK;
}

} // namespace

void BuildFrameBranch(Camera &camera)
{
    CatchLogged(L"Exception BuildFrameBranch...\r\n", 0, [&camera] {
        const FrameBranchRequest request = FrameBranchWanted(camera);
        if (!request.wanted || !camera.pGraph || !camera.pSmartTee)
            return 0;
        const HRESULT hr = ConnectBranch(camera, request.format);
        // A branch that does not connect leaves the preview as it is: the host's frames stay away
        // and its statistics say no format.
        if (FAILED(hr))
            DebugLog(1, L"BuildPreviewGraph::Rendering the Smart Tee Capture Pin to the frame grabber failed 0x%x %d\r\n",
                     static_cast<unsigned>(hr), static_cast<int>(GetLastError()));
        else
            DebugLog(1, L"BuildPreviewGraph::Rendering the Smart Tee Capture Pin to the frame grabber passed\n");
        return 0;
    });
}

void TearDownFrameBranch(Camera &camera)
{
    FrameBranchGone(camera);
    camera.pFrameGrabberFilter.Reset();
    camera.pFrameNullRenderer.Reset();
}
