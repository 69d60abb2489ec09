// Benchmark (not a test): what opening and previewing the camera through the library costs,
// against the same graph built by a minimal hand-written DirectShow program, in one run.
//   open_preview_bench [rounds] [handle cycles, default: rounds]
// Reports medians of: open -> first preview frame, stop + close; for the library and by hand;
// and the kernel handles each cycle leaves open, for both and for the platform calls alone that
// keep handles (a device enumeration, a filter graph made and released).
#include <windows.h>
#include <dshow.h>
#include <d3d9.h>
#include <evr.h>
#include <mftransform.h>
#include <mfidl.h>
#include <qedit.h>

#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The filter classes MinGW-w64 does not declare, instantiated here.
#include <initguid.h>

#include "platform_extras.h"
#include "bench_timing.h"
#include "handle_census.h"
#include "uvccam.h"
#include "vcam_control.h"

using Microsoft::WRL::ComPtr;

namespace {

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Waits, pumping, until the capture pin has delivered one more frame than before.
bool WaitForFrame(int device, LONG before)
{
    const double deadline = NowMs() + 10000;
    while (NowMs() < deadline) {
        Pump();
        if (VcamFramesDelivered(device, VCAM_PIN_CAPTURE) > before)
            return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    return false;
}

void __cdecl IgnoreStatus(int32_t *) {}
void __cdecl IgnoreFrame(unsigned char *, int32_t *) {}

struct Timing {
    std::vector<double> open;
    std::vector<double> close;
};

Timing BenchLibrary(HWND window, int device, const std::string &path, int rounds)
{
    Timing timing;
    for (int i = 0; i < rounds; ++i) {
        const LONG before = VcamFramesDelivered(device, VCAM_PIN_CAPTURE);
        const double start = NowMs();
        if (InitializeDevice(path.c_str()) != UVCCAM_DEVICE_READY || StartPreview() != 0 ||
            !WaitForFrame(device, before)) {
            std::printf("library round %d failed\n", i);
            DeinitializeDevice();
            continue;
        }
        timing.open.push_back(NowMs() - start);
        const double stop = NowMs();
        StopPreview();
        DeinitializeDevice();
        timing.close.push_back(NowMs() - stop);
        (void)window;
    }
    return timing;
}

// The same graph with the same platform calls, written the shortest way.
struct HandGraph {
    ComPtr<IGraphBuilder> graph;
    ComPtr<ICaptureGraphBuilder2> builder;
    ComPtr<IMediaControl> control;
    // Wine's renderer crashes when disconnected with the mixer it connected with; like the
    // library, this program swaps in a fresh one first (see Source/graph/renderer_mixer.h).
    ComPtr<IBaseFilter> renderer;
    ComPtr<IMFTransform> mixer;
    ComPtr<IMFVideoDisplayControl> display;

    void Release()
    {
        if (control)
            control->Stop();
        ComPtr<IMFVideoRenderer> videoRenderer;
        if (renderer && SUCCEEDED(renderer.As(&videoRenderer)) &&
            SUCCEEDED(videoRenderer->InitializeRenderer(nullptr, nullptr))) {
            ComPtr<IMFTopologyServiceLookupClient> client;
            if (SUCCEEDED(mixer.As(&client)))
                client->ReleaseServicePointers();
            if (SUCCEEDED(display.As(&client)))
                client->ReleaseServicePointers();
        }
        *this = HandGraph();
    }

    bool Build(HWND window, const std::wstring &path)
    {
        ComPtr<ICreateDevEnum> devices;
        ComPtr<IEnumMoniker> monikers;
        CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&devices));
        if (devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) != S_OK)
            return false;
        ComPtr<IMoniker> moniker, chosen;
        while (monikers->Next(1, &moniker, nullptr) == S_OK) {
            ComPtr<IPropertyBag> bag;
            moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag));
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_BSTR;
            if (bag && SUCCEEDED(bag->Read(L"DevicePath", &value, nullptr)) && path == value.bstrVal)
                chosen = moniker;
            VariantClear(&value);
            moniker.Reset();
        }
        if (!chosen)
            return false;
        ComPtr<IBaseFilter> camera, tee, grabber, nullRenderer;
        chosen->BindToObject(nullptr, nullptr, IID_PPV_ARGS(&camera));
        CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&builder));
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph));
        CoCreateInstance(CLSID_SmartTee, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&tee));
        CoCreateInstance(CLSID_EnhancedVideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&renderer));
        CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&grabber));
        CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&nullRenderer));
        builder->SetFiltergraph(graph.Get());
        graph->AddFilter(camera.Get(), L"camera");
        ComPtr<IMFVideoRenderer> videoRenderer;
        renderer.As(&videoRenderer);
        MFCreateVideoMixer(nullptr, __uuidof(IDirect3DDevice9), IID_PPV_ARGS(&mixer));
        videoRenderer->InitializeRenderer(mixer.Get(), nullptr);
        MFGetService(renderer.Get(), MR_VIDEO_RENDER_SERVICE, IID_PPV_ARGS(&display));
        display->SetVideoWindow(window);
        graph->AddFilter(renderer.Get(), L"Enhanced Video Renderer");
        graph->AddFilter(tee.Get(), L"SmartTee");
        graph->AddFilter(grabber.Get(), L"Sample Grabber");
        graph->AddFilter(nullRenderer.Get(), L"Null Renderer");
        ComPtr<IPin> capturePin, stillPin, preview;
        builder->FindPin(camera.Get(), PINDIR_OUTPUT, nullptr, nullptr, TRUE, 0, &capturePin);
        builder->FindPin(camera.Get(), PINDIR_OUTPUT, nullptr, nullptr, TRUE, 1, &stillPin);
        builder->RenderStream(nullptr, nullptr, capturePin.Get(), nullptr, tee.Get());
        builder->FindPin(tee.Get(), PINDIR_OUTPUT, nullptr, nullptr, TRUE, 1, &preview);
        builder->RenderStream(nullptr, nullptr, stillPin.Get(), grabber.Get(), nullRenderer.Get());
        builder->RenderStream(nullptr, &MEDIATYPE_Video, preview.Get(), nullptr, renderer.Get());
        RECT client;
        GetClientRect(window, &client);
        MFVideoNormalizedRect source = {0, 0, 1, 1};
        graph.As(&control);
        if (FAILED(control->Run()))
            return false;
        display->SetVideoPosition(&source, &client);
        return true;
    }
};

Timing BenchByHand(HWND window, int device, const std::wstring &path, int rounds)
{
    Timing timing;
    for (int i = 0; i < rounds; ++i) {
        const LONG before = VcamFramesDelivered(device, VCAM_PIN_CAPTURE);
        const double start = NowMs();
        HandGraph hand;
        if (!hand.Build(window, path) || !WaitForFrame(device, before)) {
            std::printf("hand-written round %d failed\n", i);
            continue;
        }
        timing.open.push_back(NowMs() - start);
        const double stop = NowMs();
        hand.Release();
        timing.close.push_back(NowMs() - stop);
    }
    return timing;
}

// One walk over the video input devices, as every listing and selection makes.
void EnumerateOnce()
{
    ComPtr<ICreateDevEnum> devices;
    ComPtr<IEnumMoniker> monikers;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&devices))) ||
        devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) != S_OK)
        return;
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, &moniker, nullptr) == S_OK)
        moniker.Reset();
}

// The walk intelligent connect makes when no direct connection is found: every registered filter
// through the filter mapper, whose enumeration is the system device enumerator's.
void WalkRegisteredFiltersOnce()
{
    ComPtr<IFilterMapper2> mapper;
    ComPtr<IEnumMoniker> filters;
    if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&mapper))) ||
        FAILED(mapper->EnumMatchingFilters(&filters, 0, FALSE, MERIT_DO_NOT_USE + 1, TRUE, 0,
                                           nullptr, nullptr, nullptr, FALSE, TRUE, 0, nullptr,
                                           nullptr, nullptr)) ||
        !filters)
        return;
    ComPtr<IMoniker> filter;
    while (filters->Next(1, &filter, nullptr) == S_OK)
        filter.Reset();
}

void MakeFilterGraphOnce()
{
    ComPtr<IGraphBuilder> graph;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph));
}

template <typename Cycle>
void ReportHandles(const char *what, int cycles, Cycle &&cycle)
{
    const HandleCensus before = TakeHandleCensus();
    for (int i = 0; i < cycles; ++i)
        cycle();
    const HandleCensus growth = TakeHandleCensus() - before;
    std::printf("handles left by %d cycles of %s: %s, %.2f per cycle\n", cycles, what,
                growth.Text().c_str(), cycles > 0 ? double(growth.Total()) / cycles : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
    const int cycles = argc > 2 ? std::atoi(argv[2]) : rounds;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    VcamRegisterServer();
    VcamRemoveAllDevices();
    wchar_t path[512] = {};
    const int device = VcamAddDevice(VCAM_MODEL_SUPPORTED, nullptr, L"Bench Camera", path, 512);
    const std::string narrowPath(path, path + wcslen(path));

    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"benchHost";
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  0, 0, 640, 480, nullptr, nullptr, wc.hInstance, nullptr);
    InitializeDShow(window, IgnoreStatus, IgnoreFrame);

    // One warm-up round each: the platform's one-time costs are not the library's.
    BenchLibrary(window, device, narrowPath, 1);
    BenchByHand(window, device, path, 1);
    // Interleaved halves, so drift of the machine touches both alike.
    Timing library, hand;
    for (int half = 0; half < 2; ++half) {
        Timing l = BenchLibrary(window, device, narrowPath, rounds / 2);
        Timing h = BenchByHand(window, device, path, rounds / 2);
        library.open.insert(library.open.end(), l.open.begin(), l.open.end());
        library.close.insert(library.close.end(), l.close.begin(), l.close.end());
        hand.open.insert(hand.open.end(), h.open.begin(), h.open.end());
        hand.close.insert(hand.close.end(), h.close.begin(), h.close.end());
    }
    const double lo = Median(library.open), ho = Median(hand.open);
    const double lc = Median(library.close), hc = Median(hand.close);
    std::printf("rounds: library %u, hand-written %u\n", static_cast<unsigned>(library.open.size()),
                static_cast<unsigned>(hand.open.size()));
    std::printf("open -> first preview frame: library %.1f ms, hand-written %.1f ms, ratio %.2f\n",
                lo, ho, ho > 0 ? lo / ho : 0.0);
    std::printf("stop + close:                library %.1f ms, hand-written %.1f ms, ratio %.2f\n",
                lc, hc, hc > 0 ? lc / hc : 0.0);

    ReportHandles("open, preview, stop and close through the library", cycles,
                  [&] { BenchLibrary(window, device, narrowPath, 1); });
    ReportHandles("the same graph by hand", cycles,
                  [&] { BenchByHand(window, device, path, 1); });
    ImageProperty format = {};
    InitializeDevice(narrowPath.c_str());
    StartPreview();
    GetCurrentImageProperty(0, &format);
    ReportHandles("a format change during the preview", cycles,
                  [&] { SetImageProperty(0, &format); });
    DeinitializeDevice();
    ReportHandles("a video input device enumeration", cycles, EnumerateOnce);
    ReportHandles("a walk over the registered filters", cycles, WalkRegisteredFiltersOnce);
    ReportHandles("a filter graph made and released", cycles, MakeFilterGraphOnce);
    VcamRemoveAllDevices();
    return 0;
}
