// InitCapFilters and its helpers: every object the graph work of an open camera rests on.
#include <windows.h>
#include <dshow.h>
#include <strsafe.h>

#include "debug_log.h"
#include "graph.h"
#include "graph_objects.h"
#include "guarded_call.h"
#include "media_foundation.h"
#include "platform_extras.h"
#include "video_capabilities.h"

namespace {

struct FormatReapplication {
    const wchar_t *sizeLine;      // logged with index, width, height
    const wchar_t *setFailedLine; // logged with the result and the last error
};

// Sets a pin's current format back on it, at the first capability index that gets that far; the
// pin keeps the format it reports as current, the index only names it in the log.
bool ReapplyCurrentFormat(IAMStreamConfig *config, const CapabilityCount &capabilities,
                          const FormatReapplication &lines)
{
    // Stays false unless one index reaches SetFormat. In the callback, true means try the next
    // index and false ends the walk; an index is passed over when the pin reports no format or
    // VideoInfoOf finds no video header in it.
    bool reapplied = false;
    ForEachVideoCapability(config, capabilities, [&](const VideoCapability &capability) {
        MediaTypePtr current;
        if (config->GetFormat(current.Put()) != S_OK || !current)
            return true;
        const VIDEOINFOHEADER *info = VideoInfoOf(*current.Get());
        if (info == nullptr)
            return true;
        DebugLog(1, lines.sizeLine, capability.index, static_cast<int>(info->bmiHeader.biWidth),
                 static_cast<int>(info->bmiHeader.biHeight));
        // A refused format is logged and still ends the walk, so a true result means that a format
        // was read and offered to the pin, not that the pin accepted it.
        HRESULT hr = config->SetFormat(current.Get());
        if (FAILED(hr))
            DebugLog(1, lines.setFailedLine, static_cast<unsigned>(hr),
                     static_cast<int>(GetLastError()));
        reapplied = true;
        return false;
    });
    return reapplied;
}

void ReapplyCaptureFormat(Camera &camera)
{
    CapabilityCount capabilities;
    if (camera.pVSC)
        capabilities = CountCapabilities(camera.pVSC.Get());
    DebugLog(1, L" iCount ,  iSize. ... %d  %d  \r\n", capabilities.count, capabilities.size);
    if (camera.pVSC)
        ReapplyCurrentFormat(camera.pVSC.Get(), capabilities,
                             {L"iFormat pvi->bmiHeader. ...%d %d  %d  \r\n",
                              L"InitCapFilters SetFormat failed 0x%x %d\r\n"});
}

void ReadFriendlyName(Camera &camera)
{
    // Emptied first, so that a moniker without a readable name leaves an empty string and not the
    // name of an earlier camera; the capture filter then joins the graph under that empty name.
    camera.wszFriendlyName[0] = L'\0';
    ComPtr<IPropertyBag> bag;
    if (FAILED(camera.pDeviceMoniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag))))
        return;
    VariantHolder name;
    name->vt = VT_BSTR;
    if (bag->Read(L"FriendlyName", name.Get(), nullptr) == S_OK && name->vt == VT_BSTR)
        CopyPath(camera.wszFriendlyName, name->bstrVal);
}

HRESULT FailWith(const wchar_t *line, HRESULT hr)
{
    WriteDirect(line);
    WriteDirect(L"InitCapFiltersFail .... \n");
    return hr;
}

// Fills the camera's members step by step and returns at the first required object that fails.
// Nothing is rolled back here: what was made by then stays in the camera for FreeCapFilters and
// ReleaseGraphObjects to release.
HRESULT ConstructGraphObjects(Camera &camera)
{
    WriteDirect(L"InitCapFilters ++ \n");
    // The renderer is Media Foundation's: without it no camera can be shown, so nothing is made.
    if (camera.ShowsPreview() && !LoadMediaFoundation())
        return FailedWith(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), Failure::MediaFoundation);
    if (!CreateCaptureBuilder(camera)) {
        WriteDirect(L"Cannot instantiate graph builder....\r\n");
        return E_FAIL;
    }
    WriteDirect(L"instantiate graph builder....\r\n");

    // Cleared so that the null test below speaks for this moniker alone: with no moniker, or a
    // bind that fails, no filter of an earlier camera is taken for the new one.
    camera.pCaptureFilter.Reset();
    HRESULT bound = E_FAIL;
    if (camera.pDeviceMoniker) {
        ReadFriendlyName(camera);
        bound = camera.pDeviceMoniker->BindToObject(nullptr, nullptr, IID_PPV_ARGS(&camera.pCaptureFilter));
    }
    if (!camera.pCaptureFilter)
        return FailWith(L"Cannot create video capture filter....\r\n", FAILED(bound) ? bound : E_FAIL);
    WriteDirect(L"video capture filter created....\r\n");

    // The grabber is optional: without it the camera works without still capture.
    if (FAILED(CreateGraphObject(CLSID_SampleGrabber, camera.pGrabberFilter)))
        WriteDirect(L"Error creating  SampleGrabber....\r\n");
    HRESULT hr = CreateGraphObject(CLSID_NullRenderer, camera.pNullRenderer);
    if (FAILED(hr)) {
        WriteDirect(L"Error Creating CLSID_NullRenderer....\r\n");
        return hr;
    }
    // An empty pVideoRenderer marks a camera without preview from here on: AddVideoRenderer and
    // BuildGraphforDefault both test it to leave out the display.
    camera.pVideoRenderer.Reset();
    hr = camera.ShowsPreview() ? CreateGraphObject(CLSID_EnhancedVideoRenderer, camera.pVideoRenderer)
                               : S_OK;
    if (FAILED(hr)) {
        WriteDirect(L"Error Creating CLSID_EnhancedVideoRenderer....\r\n");
        return hr;
    }

    if (!MakeGraph(camera))
        return FailWith(L"Cannot instantiate filtergraph....\r\n", E_FAIL);
    WriteDirect(L"filtergraph instantiated....\r\n");

    // The builder has to be given this graph before it searches or renders; otherwise it would
    // create a graph of its own, and the filters added to pGraph would not be in it.
    hr = camera.pBuilder->SetFiltergraph(camera.pGraph.Get());
    if (hr != S_OK)
        return FailWith(L"Cannot give graph to builder! \n", hr);
    WriteDirect(L"Graph to builder! \n");

    hr = camera.pGraph->AddFilter(camera.pCaptureFilter.Get(), camera.wszFriendlyName);
    if (hr != S_OK)
        return FailWith(L"Cannot add vidcap to filtergraph... \n", hr);
    WriteDirect(L"add vidcap to filtergraph \n");

    camera.pVSC.Reset();
    // Interleaved is asked for first, for devices such as DV cameras that deliver sound and
    // picture in one stream; other cameras are found by the video type. If both searches fail,
    // pVSC stays null and ReapplyCaptureFormat only logs its counts.
    if (camera.pBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved,
                                  camera.pCaptureFilter.Get(), IID_IAMStreamConfig,
                                  reinterpret_cast<void **>(camera.pVSC.ReleaseAndGetAddressOf())) != S_OK)
        camera.pBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera.pCaptureFilter.Get(),
                                  IID_IAMStreamConfig,
                                  reinterpret_cast<void **>(camera.pVSC.ReleaseAndGetAddressOf()));

    DebugLog(1, L"InitCapFilters FORMAT_VideoInfo -- \n");
    ReapplyCaptureFormat(camera);

    camera.pSSC.Reset();
    // Whether pSSC is set decides the later wiring: BuildTopology and BuildGraphforDefault connect
    // a still branch only when it is.
    hr = camera.pBuilder->FindInterface(&PIN_CATEGORY_STILL, &MEDIATYPE_Video, camera.pCaptureFilter.Get(),
                                   IID_IAMStreamConfig,
                                   reinterpret_cast<void **>(camera.pSSC.ReleaseAndGetAddressOf()));
    if (FAILED(hr)) {
        // A camera without a still pin is used without still capture.
        camera.pSSC.Reset();
        DebugLog(1, L"InitCapFiltersFail FindInterface Still....0x%x %d\r\n",
                 static_cast<unsigned>(hr), static_cast<int>(GetLastError()));
    } else {
        // The result is not used: a still pin whose format cannot be set back keeps its pSSC and
        // its branch.
        SetDefaultStillFormat(camera);
    }
    WriteDirect(L"InitCapFilters -- true \n");
    return S_OK;
}

} // namespace

HRESULT InitCapFilters(Camera &camera)
{
    return CatchLogged(L"Exception InitCapFilters....\r\n", E_FAIL, [&camera] { return ConstructGraphObjects(camera); });
}

bool CreateCaptureBuilder(Camera &camera)
{
    return CatchLogged(L"ISampleCaptureGraphBuilder gets Failed....\r\n", false, [&camera] {
        // Created in a local first, so camera.pBuilder keeps its earlier builder when the creation
        // fails.
        ComPtr<ICaptureGraphBuilder2> builder;
        if (FAILED(CreateGraphObject(CLSID_CaptureGraphBuilder2, builder))) {
            DebugLog(1, L"ISampleCaptureGraphBuilder gets Failed....\r\n");
            return false;
        }
        camera.pBuilder = std::move(builder);
        return true;
    });
}

bool MakeGraph(Camera &camera)
{
    return CatchLogged(L"Exception MakeGraph....\r\n", false, [&camera] {
        // GetAddressOf hands out the pointer's address without releasing what it holds, so the old
        // graph has to go first. The platform function is called directly with two contexts;
        // CreateGraphObject would pass CLSCTX_INPROC_SERVER alone.
        camera.pGraph.Reset();
        HRESULT hr = g_graphPlatform.createInstance(
            CLSID_FilterGraph, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IGraphBuilder,
            reinterpret_cast<void **>(camera.pGraph.GetAddressOf()));
        if (FAILED(hr))
            DebugLog(1, L"CoCreateInstance failed for Filter Graph \n");
        return hr == S_OK;
    });
}

// Runs for a camera with a still pin at the end of InitCapFilters and again in BuildStillBranch,
// once the connections have been tried.
int SetDefaultStillFormat(Camera &camera)
{
    return CatchLogged(L"Exception SetDefaultStillFormat\r\n", -1, [&camera] {
        if (!camera.pSSC)
            return -1;
        const bool done = ReapplyCurrentFormat(
            camera.pSSC.Get(), CountCapabilities(camera.pSSC.Get()),
            {L"SetDefaultStillFormat iFormat pvi->bmiHeader. ...%d %d  %d  \r\n",
             L"SetDefaultStillFormat SetFormat failed 0x%x %d\r\n"});
        return done ? 0 : -1;
    });
}

HRESULT RegisterGraphInRot(IUnknown *graph, DWORD *cookie)
{
    if (graph == nullptr || cookie == nullptr)
        return E_POINTER;
    ComPtr<IRunningObjectTable> table;
    HRESULT hr = g_graphPlatform.getRunningObjectTable(0, &table);
    if (FAILED(hr))
        return hr;
    wchar_t name[128] = {};
    // The address is cut to its low 32 bits: a graph at 0x00007FF612345678 in process 4660 is
    // named "FilterGraph 12345678 pid 00001234".
    hr = StringCchPrintfW(name, 128, L"FilterGraph %08x pid %08x",
                          static_cast<unsigned>(reinterpret_cast<DWORD_PTR>(graph)),
                          static_cast<unsigned>(GetCurrentProcessId()));
    if (FAILED(hr))
        return hr;
    ComPtr<IMoniker> moniker;
    hr = CreateItemMoniker(L"!", name, &moniker);
    if (FAILED(hr))
        return hr;
    // The flag makes the table hold a strong reference, so the graph lives on until
    // RevokeGraphFromRot is called with this cookie, even after the camera lets go of its own
    // pointer.
    return table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, graph, moniker.Get(), cookie);
}

void RevokeGraphFromRot(DWORD cookie)
{
    ComPtr<IRunningObjectTable> table;
    if (SUCCEEDED(g_graphPlatform.getRunningObjectTable(0, &table)))
        table->Revoke(cookie);
}
