// Benchmark (not a test): what opening, previewing, changing the format and closing the camera
// cost through the library, against the same graph built by a minimal hand-written DirectShow
// program, in one run.
//   open_preview_bench [rounds] [hold-ms] [growth cycles] [format changes]
// (the last two default to rounds).
// Reports medians of, for the library and by hand: open -> first preview frame, for the library
// as the first open after InitializeDShow (the presenter made ahead while the host chooses, and
// with the open right after the listing) and as a reopen after a close; the close of a running
// preview; a format change in place (a still-pin format, so the preview stays RGB32 and drawn) ->
// first frame. Beside them, the platform's own share: a built graph run -> first frame. With
// hold-ms the preview runs that long after one more format change at the end, for a screenshot of
// the drawn frames, while the file open_preview_bench.holding exists in the current folder. Then
// what cycles leave behind: kernel handles by kind and private memory, for the library's
// open/preview/close cycles and format changes, by hand, and for the platform calls alone that
// keep handles (a device enumeration, a walk over the registered filters, a filter graph made and
// released).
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
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// The filter classes MinGW-w64 does not declare, instantiated here.
#include <initguid.h>

#include "platform_extras.h"
#include "bench_camera.h"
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

// Pumps for a while: a host's user choosing a camera.
void PumpFor(int64_t ms)
{
    const int64_t start = NowTicks();
    while (MsSince(start) < ms) {
        Pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Waits, pumping, until the capture pin has delivered one more frame than before.
bool WaitForFrame(int device, LONG before)
{
    const int64_t start = NowTicks();
    while (MsSince(start) < 10000) {
        Pump();
        if (VcamFramesDelivered(device, VCAM_PIN_CAPTURE) > before)
            return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    return false;
}

void __cdecl IgnoreStatus(int32_t *) {}
void __cdecl IgnoreFrame(unsigned char *, int32_t *) {}

// Microseconds of each phase, one entry per round.
struct Timing {
    std::vector<int64_t> firstOpen;   // first open after InitializeDShow, made ahead -> first frame
    std::vector<int64_t> listAndOpen; // listing and that first open at once -> first frame
    std::vector<int64_t> open;        // a reopen (library) or a whole open (by hand) -> first frame
    std::vector<int64_t> close;       // the close of a running preview
    std::vector<int64_t> change;      // format change in place -> first frame
    std::vector<int64_t> run;         // by hand: a built graph run -> first frame

    void Append(const Timing &other)
    {
        for (auto [to, from] :
             {std::pair{&firstOpen, &other.firstOpen}, std::pair{&listAndOpen, &other.listAndOpen},
              std::pair{&open, &other.open}, std::pair{&close, &other.close},
              std::pair{&change, &other.change}, std::pair{&run, &other.run}})
            to->insert(to->end(), from->begin(), from->end());
    }
};

int64_t UsSince(int64_t startTicks) { return TicksToUs(NowTicks() - startTicks); }

// Two still formats of the camera, taken in turn: the preview stays in its RGB32 format, the one
// Wine's renderer draws, while the graph is rebuilt as for any format change.
ImageProperty StillFormat(int round)
{
    ImageProperty record = {};
    std::strncpy(record.format, "MJPG", sizeof(record.format) - 1);
    record.width = round % 2 == 0 ? 640 : 1280;
    record.height = round % 2 == 0 ? 480 : 720;
    record.frameRate = 15;
    return record;
}

bool OpenAndPreview(const std::string &path, int device)
{
    const LONG before = VcamFramesDelivered(device, VCAM_PIN_CAPTURE);
    const int32_t opened = InitializeDevice(path.c_str());
    const int32_t started = opened == UVCCAM_DEVICE_READY ? StartPreview() : 0;
    if (opened != UVCCAM_DEVICE_READY || started != 0) {
        std::printf("InitializeDevice %d, StartPreview %d\n", opened, started);
        return false;
    }
    return WaitForFrame(device, before);
}

// A format change while previewing, up to the first frame after it returned.
bool ChangeFormat(int device, int round)
{
    const ImageProperty record = StillFormat(round);
    if (SetImageProperty(1, &record) != 0)
        return false;
    return WaitForFrame(device, VcamFramesDelivered(device, VCAM_PIN_CAPTURE));
}

// The library as a host that closes and reopens finds it: a reopen, a format change, a close.
Timing BenchLibrary(int device, const std::string &path, int rounds)
{
    Timing timing;
    for (int i = 0; i < rounds; ++i) {
        int64_t start = NowTicks();
        if (!OpenAndPreview(path, device)) {
            std::printf("library round %d: open failed\n", i);
            DeinitializeDevice();
            continue;
        }
        timing.open.push_back(UsSince(start));

        start = NowTicks();
        if (!ChangeFormat(device, i)) {
            std::printf("library round %d: format change failed\n", i);
            DeinitializeDevice();
            continue;
        }
        timing.change.push_back(UsSince(start));

        start = NowTicks();
        DeinitializeDevice();
        timing.close.push_back(UsSince(start));
    }
    return timing;
}

// A host's time to choose a camera after the list is shown: more than the presenter takes to make.
constexpr int64_t kChoosingMs = 1500;

// The library's first open after InitializeDShow: once after the host took its time to choose,
// once with the open right after the listing. DeinitializeDShow before each lets the kept
// presenter go, so that every round starts as a host's first does.
Timing BenchFirstOpen(HWND window, int device, const std::string &path, int rounds)
{
    Timing timing;
    for (int i = 0; i < rounds; ++i) {
        for (const bool choosing : {true, false}) {
            DeinitializeDShow();
            InitializeDShow(window, IgnoreStatus, IgnoreFrame);
            const int64_t listed = NowTicks();
            int32_t count = 0;
            ReleaseDeviceList(GetAvailableDevices(&count));
            if (choosing)
                PumpFor(kChoosingMs);
            const int64_t start = NowTicks();
            if (count < 1 || !OpenAndPreview(path, device)) {
                std::printf("first open round %d failed\n", i);
                DeinitializeDevice();
                continue;
            }
            (choosing ? timing.firstOpen : timing.listAndOpen)
                .push_back(UsSince(choosing ? start : listed));
            DeinitializeDevice();
        }
    }
    return timing;
}

void FreeMediaType(AM_MEDIA_TYPE *type)
{
    if (type == nullptr)
        return;
    CoTaskMemFree(type->pbFormat);
    if (type->pUnk != nullptr)
        type->pUnk->Release();
    CoTaskMemFree(type);
}

// Sets the pin's capability of that size to the given subtype and rate.
bool SetPinFormat(IPin *pin, const ImageProperty &record)
{
    ComPtr<IAMStreamConfig> config;
    if (FAILED(pin->QueryInterface(IID_PPV_ARGS(&config))))
        return false;
    int count = 0, size = 0;
    config->GetNumberOfCapabilities(&count, &size);
    std::vector<BYTE> caps(size > 0 ? size : 1);
    bool set = false;
    for (int i = 0; i < count && !set; ++i) {
        AM_MEDIA_TYPE *type = nullptr;
        if (FAILED(config->GetStreamCaps(i, &type, caps.data())) || type == nullptr)
            continue;
        if (type->formattype == FORMAT_VideoInfo && type->subtype == MEDIASUBTYPE_MJPG) {
            auto *info = reinterpret_cast<VIDEOINFOHEADER *>(type->pbFormat);
            if (info->bmiHeader.biWidth == record.width &&
                info->bmiHeader.biHeight == record.height) {
                info->AvgTimePerFrame = 10000000 / record.frameRate;
                set = config->SetFormat(type) == S_OK;
            }
        }
        FreeMediaType(type);
    }
    return set;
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
    ComPtr<IBaseFilter> grabber;
    ComPtr<IPin> stillPin;
    RECT client = {};

    void Release()
    {
        if (control)
            control->Stop();
        // The renderer keeps its presenter through the swap (null would have it make another).
        ComPtr<IMFVideoRenderer> videoRenderer;
        ComPtr<IMFVideoPresenter> presenter;
        if (display)
            display.As(&presenter);
        if (renderer && SUCCEEDED(renderer.As(&videoRenderer)) &&
            SUCCEEDED(videoRenderer->InitializeRenderer(nullptr, presenter.Get()))) {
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
        const ComPtr<IMoniker> chosen = CameraMoniker(path);
        if (!chosen)
            return false;
        ComPtr<IBaseFilter> camera, tee, nullRenderer;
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
        ComPtr<IPin> capturePin, preview;
        builder->FindPin(camera.Get(), PINDIR_OUTPUT, nullptr, nullptr, TRUE, 0, &capturePin);
        builder->FindPin(camera.Get(), PINDIR_OUTPUT, nullptr, nullptr, TRUE, 1, &stillPin);
        builder->RenderStream(nullptr, nullptr, capturePin.Get(), nullptr, tee.Get());
        builder->FindPin(tee.Get(), PINDIR_OUTPUT, nullptr, nullptr, TRUE, 1, &preview);
        builder->RenderStream(nullptr, nullptr, stillPin.Get(), grabber.Get(), nullRenderer.Get());
        builder->RenderStream(nullptr, &MEDIATYPE_Video, preview.Get(), nullptr, renderer.Get());
        GetClientRect(window, &client);
        return SUCCEEDED(graph.As(&control));
    }

    bool Run()
    {
        if (FAILED(control->Run()))
            return false;
        MFVideoNormalizedRect source = {0, 0, 1, 1};
        display->SetVideoPosition(&source, &client);
        return true;
    }

    // The still pin's format, changed the shortest way: only its own connection is made again.
    bool ChangeStillFormat(const ImageProperty &record)
    {
        control->Stop();
        ComPtr<IPin> grabberInput;
        if (FAILED(stillPin->ConnectedTo(&grabberInput)))
            return false;
        graph->Disconnect(stillPin.Get());
        graph->Disconnect(grabberInput.Get());
        return SetPinFormat(stillPin.Get(), record) &&
               SUCCEEDED(graph->Connect(stillPin.Get(), grabberInput.Get())) && Run();
    }
};

Timing BenchByHand(HWND window, int device, const std::wstring &path, int rounds)
{
    Timing timing;
    for (int i = 0; i < rounds; ++i) {
        LONG before = VcamFramesDelivered(device, VCAM_PIN_CAPTURE);
        int64_t start = NowTicks();
        HandGraph hand;
        if (!hand.Build(window, path) || !hand.Run() || !WaitForFrame(device, before)) {
            std::printf("hand-written round %d failed\n", i);
            hand.Release();
            continue;
        }
        timing.open.push_back(UsSince(start));

        before = VcamFramesDelivered(device, VCAM_PIN_CAPTURE);
        start = NowTicks();
        if (hand.ChangeStillFormat(StillFormat(i)) && WaitForFrame(device, before))
            timing.change.push_back(UsSince(start));
        else
            std::printf("hand-written round %d: format change failed\n", i);

        hand.control->Stop();
        before = VcamFramesDelivered(device, VCAM_PIN_CAPTURE);
        start = NowTicks();
        if (hand.Run() && WaitForFrame(device, before))
            timing.run.push_back(UsSince(start));

        start = NowTicks();
        hand.Release();
        timing.close.push_back(UsSince(start));
    }
    return timing;
}

constexpr const char *kHoldMarker = "open_preview_bench.holding";

// Keeps a preview running after one more format change, for a screenshot of what is drawn.
void HoldPreview(int device, const std::string &path, int holdMs)
{
    if (!OpenAndPreview(path, device) || !ChangeFormat(device, 1)) {
        std::printf("hold: the preview did not come back after the format change\n");
        DeinitializeDevice();
        return;
    }
    std::printf("hold: previewing for %d ms after a format change\n", holdMs);
    // The output reaches the caller only at the end: a file in the current folder tells a script
    // when to take its screenshot.
    if (FILE *marker = std::fopen(kHoldMarker, "w"))
        std::fclose(marker);
    PumpFor(holdMs);
    std::remove(kHoldMarker);
    DeinitializeDevice();
}

void ReportLine(const char *what, const std::vector<int64_t> &library,
                const std::vector<int64_t> &reference, const char *referenceName)
{
    const int64_t l = Median(library), r = Median(reference);
    std::printf("%-44s library %10s, %s %10s, ratio %s\n", what, MsText(l).text, referenceName,
                MsText(r).text, RatioText(RatioHundredths(l, r)).text);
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

// What the cycles leave behind, after a few first ones that warm the platform's caches.
template <typename Cycle>
void ReportGrowth(const char *what, int cycles, Cycle &&cycle)
{
    constexpr int kWarmCycles = 3;
    for (int i = 0; i < kWarmCycles; ++i)
        cycle();
    const HandleCensus before = TakeHandleCensus();
    const int64_t memoryBefore = PrivateBytesOfThisProcess();
    const long threadsBefore = ThreadsOfThisProcess();
    const int64_t start = NowTicks();
    for (int i = 0; i < cycles; ++i)
        cycle();
    const int64_t us = UsSince(start);
    const HandleCensus growth = TakeHandleCensus() - before;
    const int64_t memory = PrivateBytesOfThisProcess() - memoryBefore;
    const long threads = ThreadsOfThisProcess() - threadsBefore;
    const double perCycle = cycles > 0 ? 1.0 / cycles : 0.0;
    std::printf("left by %d cycles of %s (%s each): handles %s, %.2f per cycle; threads %+ld; "
                "private memory %+lld KiB, %+.2f KiB per cycle\n",
                cycles, what, MsText(cycles > 0 ? us / cycles : 0).text, growth.Text().c_str(),
                growth.Total() * perCycle, threads, static_cast<long long>(memory / 1024),
                double(memory) / 1024.0 * perCycle);
}

// What a host that lists the cameras and never opens one carries: the presenter made ahead,
// until DeinitializeDShow lets it go (what stays then is the platform's DLLs, loaded once).
void ReportIdleCost(HWND window)
{
    const long threads = ThreadsOfThisProcess();
    const int64_t memory = PrivateBytesOfThisProcess();
    InitializeDShow(window, IgnoreStatus, IgnoreFrame);
    int32_t count = 0;
    ReleaseDeviceList(GetAvailableDevices(&count));
    PumpFor(kChoosingMs);
    std::printf("a listing that opens nothing, the presenter made ahead: threads %+ld, private "
                "memory %+lld KiB\n",
                ThreadsOfThisProcess() - threads,
                static_cast<long long>((PrivateBytesOfThisProcess() - memory) / 1024));
    DeinitializeDShow();
    PumpFor(kChoosingMs);
    std::printf("then DeinitializeDShow: threads %+ld, private memory %+lld KiB\n",
                ThreadsOfThisProcess() - threads,
                static_cast<long long>((PrivateBytesOfThisProcess() - memory) / 1024));
    InitializeDShow(window, IgnoreStatus, IgnoreFrame);
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    const int holdMs = argc > 2 ? std::atoi(argv[2]) : 0;
    const int cycles = argc > 3 ? std::atoi(argv[3]) : rounds;
    const int changes = argc > 4 ? std::atoi(argv[4]) : rounds;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    VcamRegisterServer();
    VcamRemoveAllDevices();
    wchar_t path[512] = {};
    // A sensor that starts at once: the figures are the library's and the platform's, not the
    // camera's start-up delay.
    VcamCameraOptions options;
    VcamDefaultCameraOptions(&options);
    options.name = L"Bench Camera";
    options.startupDelayMs = 0;
    const int device = VcamAddCamera(&options, path, 512);
    const std::string narrowPath(path, path + wcslen(path));

    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"benchHost";
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  0, 0, 640, 480, nullptr, nullptr, wc.hInstance, nullptr);
    // First, while the process has made no device yet: what a host that never opens pays.
    ReportIdleCost(window);
    const long threadsAtStart = ThreadsOfThisProcess();
    const int64_t memoryAtStart = PrivateBytesOfThisProcess();

    // One warm-up round each: the platform's one-time costs are not the library's.
    BenchFirstOpen(window, device, narrowPath, 1);
    BenchLibrary(device, narrowPath, 1);
    BenchByHand(window, device, path, 1);
    // Interleaved halves, so drift of the machine touches both alike.
    Timing library, hand;
    for (int half = 0; half < 2; ++half) {
        library.Append(BenchFirstOpen(window, device, narrowPath, rounds / 2));
        library.Append(BenchLibrary(device, narrowPath, rounds / 2));
        hand.Append(BenchByHand(window, device, path, rounds / 2));
    }
    std::printf("open_preview_bench: rounds: library %u, hand-written %u; medians\n",
                static_cast<unsigned>(library.open.size()), static_cast<unsigned>(hand.open.size()));
    const char *byHand = "hand-written";
    ReportLine("first open (made ahead) -> first frame:", library.firstOpen, hand.open, byHand);
    ReportLine("listing + first open -> first frame:", library.listAndOpen, hand.open, byHand);
    ReportLine("reopen -> first frame:", library.open, hand.open, byHand);
    ReportLine("close while previewing:", library.close, hand.close, byHand);
    ReportLine("format change in place -> first frame:", library.change, hand.change, byHand);
    std::printf("%-44s hand-written %10s (the platform's start, in every line above)\n",
                "a built graph run -> first frame:", MsText(Median(hand.run)).text);
    // Devices left alive slow every graph of the process: each runs a Direct3D thread of its own.
    std::printf("after the timed rounds the process has %+ld threads and %+lld KiB of private "
                "memory more than at the start\n",
                ThreadsOfThisProcess() - threadsAtStart,
                static_cast<long long>((PrivateBytesOfThisProcess() - memoryAtStart) / 1024));
    if (holdMs > 0)
        HoldPreview(device, narrowPath, holdMs);

    ReportGrowth("open, preview and close through the library", cycles, [&] {
        if (OpenAndPreview(narrowPath, device))
            DeinitializeDevice();
    });
    InitializeDevice(narrowPath.c_str());
    StartPreview();
    int round = 0;
    ReportGrowth("a still format change during the preview", changes,
                 [&] { ChangeFormat(device, ++round); });
    // The preview pin's format as the library reads it back, set again: the graph is rebuilt as
    // for any format change; the platform's walk for a converter the renderer could take keeps a
    // registry key per registered filter.
    ImageProperty current = {};
    GetCurrentImageProperty(0, &current);
    ReportGrowth("a preview-pin format change", changes, [&] { SetImageProperty(0, &current); });
    DeinitializeDevice();
    // Wine's renderer keeps a sample allocator from every connection but its last, each with a
    // reference on the presenter: after a format change the presenter outlives DeinitializeDShow,
    // and the next InitializeDShow makes another.
    ReportGrowth("InitializeDShow, open, format change, close, DeinitializeDShow", rounds, [&] {
        InitializeDShow(window, IgnoreStatus, IgnoreFrame);
        if (OpenAndPreview(narrowPath, device))
            ChangeFormat(device, ++round);
        DeinitializeDevice();
        DeinitializeDShow();
    });
    InitializeDShow(window, IgnoreStatus, IgnoreFrame);
    ReportGrowth("open, preview and close of the same graph by hand", rounds, [&] {
        const LONG before = VcamFramesDelivered(device, VCAM_PIN_CAPTURE);
        HandGraph hand;
        if (hand.Build(window, path) && hand.Run())
            WaitForFrame(device, before);
        hand.Release();
    });
    ReportGrowth("a video input device enumeration", rounds, EnumerateOnce);
    ReportGrowth("a walk over the registered filters", rounds, WalkRegisteredFiltersOnce);
    ReportGrowth("a filter graph made and released", rounds, MakeFilterGraphOnce);
    VcamRemoveAllDevices();
    DestroyWindow(window);
    return 0;
}
