// Taking the graph apart: down to the capture filter (for a rebuild), or completely (device close).
#include <windows.h>
#include <dshow.h>

#include "debug_log.h"
#include "graph.h"
#include "graph_objects.h"
#include "guarded_call.h"
#include "renderer_mixer.h"

#include <vector>

namespace {

// Owns the filter reference that QueryPinInfo hands out with a PIN_INFO.
struct PinInfo {
    PIN_INFO info = {};
    ~PinInfo()
    {
        if (info.pFilter != nullptr)
            info.pFilter->Release();
    }
};

// Releases a variable and writes its line when it held something.
template <typename T>
void ReleaseWithLine(ComPtr<T> &variable, const wchar_t *line)
{
    if (variable) {
        variable.Reset();
        WriteDirect(line);
    }
}

// A build that stopped part way leaves filters that were added but never connected, so the walk
// downstream of the capture filter does not reach them; they leave the graph too, or the next
// build would add each of them a second time.
void RemoveUnconnectedFilters(Camera &camera)
{
    ComPtr<IEnumFilters> filters;
    if (FAILED(camera.pGraph->EnumFilters(&filters)) || !filters)
        return;
    std::vector<ComPtr<IBaseFilter>> others; // removed after the walk: removing changes the list
    ComPtr<IBaseFilter> filter;
    while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK)
        if (filter && filter.Get() != camera.pCaptureFilter.Get())
            others.push_back(filter);
    for (const ComPtr<IBaseFilter> &other : others)
        camera.pGraph->RemoveFilter(other.Get());
}

} // namespace

void NukeDownstream(Camera &camera, IBaseFilter *filter)
{
    CatchLogged(L"Exception NukeDownstream...\r\n", 0, [&camera, filter] {
        if (filter == nullptr)
            return 0;
        ComPtr<IEnumPins> pins;
        if (FAILED(filter->EnumPins(&pins)) || !pins)
            return 0;
        pins->Reset();
        for (;;) {
            ComPtr<IPin> pin;
            if (pins->Next(1, &pin, nullptr) != S_OK)
                break;
            if (!pin)
                continue;
            ComPtr<IPin> peer;
            pin->ConnectedTo(&peer);
            if (!peer)
                continue;
            PinInfo peerInfo;
            if (peer->QueryPinInfo(&peerInfo.info) != S_OK)
                break;
            // Only outputs connected to inputs lead downstream; the walk never climbs back up.
            if (peerInfo.info.dir == PINDIR_INPUT) {
                DebugLog(1, L"pininfo.pFilter released\r\n");
                NukeDownstream(camera, peerInfo.info.pFilter);
                camera.pGraph->Disconnect(peer.Get());
                camera.pGraph->Disconnect(pin.Get());
                camera.pGraph->RemoveFilter(peerInfo.info.pFilter);
            }
        }
        return 0;
    });
}

void FreeBaseFilters(Camera &camera)
{
    WriteDirect(L"FreeBaseFilters++ \r\n");
    camera.pDisplayControl.Reset();
    ReleaseWithLine(camera.pSmartTee, L"FreeBaseFilters:: g_pSmartTee \r\n");
    ReleaseWithLine(camera.pStillCapturePin, L"FreeBaseFilters:: g_pStillCapturePin \r\n");
    ReleaseWithLine(camera.pSmartTeePin, L"FreeBaseFilters:: g_pSmartTeePin\r\n");
    ReleaseWithLine(camera.pCameraCapturePin, L"FreeBaseFilters:: g_pCameraCapturePin \r\n");
}

void TearDownGraph(Camera &camera)
{
    CatchLogged(L"Exception TearDownGraph...\r\n", 0, [&camera] {
        DetachRendererMixer(camera.renderer, camera.pVideoRenderer.Get(), camera.pDisplayControl.Get());
        if (camera.pCaptureFilter && camera.pGraph) {
            NukeDownstream(camera, camera.pCaptureFilter.Get());
            RemoveUnconnectedFilters(camera);
        }
        // The system capture graph builder keeps no filters of its own to drop.
        FreeBaseFilters(camera);
        TearDownFrameBranch(camera);
        if (camera.dwRotRegister != 0) {
            DebugLog(1, L"Removing Graph from ROT\n");
            RevokeGraphFromRot(camera.dwRotRegister);
            camera.dwRotRegister = 0;
        }
        return 0;
    });
}

void FreeCapFilters(Camera &camera)
{
    CatchLogged(L"Exception FreeCapFilters...\r\n", 0, [&camera] {
        // Releasing the graph disconnects whatever is still connected.
        DetachRendererMixer(camera.renderer, camera.pVideoRenderer.Get(), camera.pDisplayControl.Get());
        ReleaseRendererPresenter(camera.renderer);
        TearDownFrameBranch(camera);
        camera.pSmartTee.Reset();
        camera.pCaptureFilter.Reset();
        camera.pVSC.Reset();
        camera.pSSC.Reset();
        camera.pGraph.Reset();
        camera.pBuilder.Reset();
        return 0;
    });
}

void ReleaseGraphObjects(Camera &camera)
{
    TearDownGraph(camera);
    FreeCapFilters(camera);
    camera.pVideoControl.Reset();
    camera.pCameraControl.Reset();
    camera.pVideoProcAmp.Reset();
    camera.pGrabberFilter.Reset();
    camera.pNullRenderer.Reset();
    camera.pVideoRenderer.Reset();
    camera.pGrabber.Reset();
}
