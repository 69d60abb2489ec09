// Benchmark (not a test): preview frames taken by the host through the library's subscription,
// against the same frames taken by a hand-written grabber graph, in one run.
//   frames_bench [seconds per measurement, default 5]
// For each capture format measured: the frames a second the camera delivered and the host got,
// the frames dropped, the time from a frame's arrival at the library's grabber to the host's
// callback (median and 99th percentile), and the process's CPU per second of streaming, for the
// library without a subscriber, with one whose callback returns at once, and by hand (the host's
// callback on the streaming thread itself, in SampleCB).
#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// The filter classes MinGW-w64 does not declare, instantiated here.
#include <initguid.h>

#include "platform_extras.h"
#include "bench_camera.h"
#include "bench_timing.h"
#include "kept_grabber_callback.h"
#include "uvccam.h"
#include "vcam_control.h"

using Microsoft::WRL::ComPtr;

namespace {

void __cdecl IgnoreStatus(int32_t *) {}
void __cdecl IgnoreStill(unsigned char *, int32_t *) {}

// What the host's callback saw: frames, gaps in their numbers, and the latency of each.
struct Seen {
    std::mutex lock;
    std::vector<int64_t> latencyUs;
    uint64_t frames = 0;
    uint64_t gaps = 0;
    uint64_t lastSequence = 0;

    void Reset()
    {
        std::lock_guard<std::mutex> guard(lock);
        latencyUs.clear();
        frames = gaps = lastSequence = 0;
    }
};
Seen g_seen;

void UVCCAM_CALL TakeFrame(void *, const PreviewFrameInfo *frame, const unsigned char *)
{
    const int64_t now = NowTicks();
    std::lock_guard<std::mutex> guard(g_seen.lock);
    ++g_seen.frames;
    if (g_seen.lastSequence != 0 && frame->sequence != g_seen.lastSequence + 1)
        g_seen.gaps += frame->sequence - g_seen.lastSequence - 1;
    g_seen.lastSequence = frame->sequence;
    g_seen.latencyUs.push_back(TicksToUs(now - frame->arrivalCounter));
}

int64_t ProcessCpuUs()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto us = [](const FILETIME &t) {
        return ((static_cast<int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10;
    };
    return us(kernel) + us(user);
}

struct Measure {
    double cameraFps = 0;
    double hostFps = 0;
    uint64_t dropped = 0;
    int64_t medianUs = -1, p99Us = -1;
    double cpuPercent = 0;
};

// Streams for seconds, handling this thread's messages, and measures.
Measure Stream(int device, int seconds, bool host)
{
    g_seen.Reset();
    const LONG framesBefore = VcamFramesDelivered(device, VCAM_PIN_CAPTURE);
    const int64_t cpuBefore = ProcessCpuUs();
    const int64_t start = NowTicks();
    while (MsSince(start) < seconds * 1000) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    const double wall = static_cast<double>(TicksToUs(NowTicks() - start)) / 1e6;
    Measure m;
    m.cameraFps = (VcamFramesDelivered(device, VCAM_PIN_CAPTURE) - framesBefore) / wall;
    m.cpuPercent = static_cast<double>(ProcessCpuUs() - cpuBefore) / (wall * 1e4);
    if (host) {
        std::lock_guard<std::mutex> guard(g_seen.lock);
        m.hostFps = static_cast<double>(g_seen.frames) / wall;
        m.dropped = g_seen.gaps;
        std::vector<int64_t> sorted = g_seen.latencyUs;
        std::sort(sorted.begin(), sorted.end());
        if (!sorted.empty()) {
            m.medianUs = sorted[sorted.size() / 2];
            m.p99Us = sorted[sorted.size() * 99 / 100];
        }
    }
    return m;
}

struct Mode {
    const char *name;
    const char *format; // null: the camera's power-up format (RGB32 640x480)
    int width, height;
};

bool SelectFormat(const Mode &mode)
{
    if (mode.format == nullptr)
        return true;
    ImageProperty record = {};
    std::strncpy(record.format, mode.format, 4);
    record.width = mode.width;
    record.height = mode.height;
    record.frameRate = 30;
    return SetImageProperty(0, &record) == 0;
}

// The library: open, preview, the format, then the measure; subscribed or not.
bool BenchLibrary(const std::string &path, int device, const Mode &mode, bool subscribe,
                  int seconds, Measure &out)
{
    if (subscribe &&
        SubscribePreviewFrames(TakeFrame, nullptr, UVCCAM_FRAMES_NATIVE, UVCCAM_FRAMES_EVERY, 8) != 0)
        return false;
    const bool ok = InitializeDevice(path.c_str()) == UVCCAM_DEVICE_READY && StartPreview() == 0 &&
                    SelectFormat(mode);
    if (ok) {
        Stream(device, 1, subscribe); // the camera's start and its first cycle
        out = Stream(device, seconds, subscribe);
    }
    DeinitializeDevice();
    UnsubscribePreviewFrames();
    return ok;
}

// The host's callback of the hand-written graph, on the streaming thread: the same bookkeeping as
// the library's host, with the arrival taken as the call itself.
class HandCallback final : public KeptGrabberCallback {
public:
    HRESULT STDMETHODCALLTYPE SampleCB(double, IMediaSample *sample) override
    {
        BYTE *data = nullptr;
        sample->GetPointer(&data);
        std::lock_guard<std::mutex> guard(g_seen.lock);
        ++g_seen.frames;
        g_seen.latencyUs.push_back(0);
        return S_OK;
    }
};
HandCallback g_handCallback;

// Sets the capture pin's format to the mode's before anything connects.
bool SetHandFormat(IBaseFilter *camera, ICaptureGraphBuilder2 *builder, const Mode &mode)
{
    if (mode.format == nullptr)
        return true;
    ComPtr<IAMStreamConfig> config;
    if (FAILED(builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera,
                                      IID_PPV_ARGS(&config))))
        return false;
    int count = 0, size = 0;
    config->GetNumberOfCapabilities(&count, &size);
    std::vector<BYTE> caps(static_cast<size_t>(size));
    const GUID subtype = std::strcmp(mode.format, "MJPG") == 0 ? MEDIASUBTYPE_MJPG : MEDIASUBTYPE_YUY2;
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE *type = nullptr;
        if (FAILED(config->GetStreamCaps(i, &type, caps.data())) || type == nullptr)
            continue;
        const auto *info = reinterpret_cast<const VIDEOINFOHEADER *>(type->pbFormat);
        const bool match = IsEqualGUID(type->subtype, subtype) &&
                           IsEqualGUID(type->formattype, FORMAT_VideoInfo) &&
                           info->bmiHeader.biWidth == mode.width &&
                           info->bmiHeader.biHeight == mode.height;
        const bool set = match && SUCCEEDED(config->SetFormat(type));
        CoTaskMemFree(type->pbFormat);
        CoTaskMemFree(type);
        if (set)
            return true;
    }
    return false;
}

// The library's topology with a frames branch, written the shortest way: capture -> Smart Tee,
// its preview -> the renderer, its capture output -> a grabber calling the host -> null renderer.
bool BenchByHand(HWND window, const std::wstring &path, int device, const Mode &mode, int seconds,
                 Measure &out)
{
    ComPtr<IMoniker> moniker = CameraMoniker(path);
    if (!moniker)
        return false;
    ComPtr<IBaseFilter> camera, tee, grabberFilter, nullRenderer;
    ComPtr<ICaptureGraphBuilder2> builder;
    ComPtr<IGraphBuilder> graph;
    BenchRenderer renderer;
    moniker->BindToObject(nullptr, nullptr, IID_PPV_ARGS(&camera));
    CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&builder));
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph));
    CoCreateInstance(CLSID_SmartTee, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&tee));
    CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&grabberFilter));
    CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&nullRenderer));
    if (!camera || !builder || !graph || !tee || !grabberFilter || !nullRenderer ||
        !renderer.Create(window))
        return false;
    builder->SetFiltergraph(graph.Get());
    graph->AddFilter(camera.Get(), L"camera");
    if (!SetHandFormat(camera.Get(), builder.Get(), mode))
        return false;
    graph->AddFilter(renderer.filter.Get(), L"renderer");
    graph->AddFilter(tee.Get(), L"tee");
    graph->AddFilter(grabberFilter.Get(), L"grabber");
    graph->AddFilter(nullRenderer.Get(), L"null");
    ComPtr<ISampleGrabber> grabber;
    grabberFilter.As(&grabber);
    grabber->SetCallback(&g_handCallback, 0);
    ComPtr<IPin> capturePin, preview, captureOut;
    builder->FindPin(camera.Get(), PINDIR_OUTPUT, nullptr, nullptr, TRUE, 0, &capturePin);
    builder->RenderStream(nullptr, nullptr, capturePin.Get(), nullptr, tee.Get());
    builder->FindPin(tee.Get(), PINDIR_OUTPUT, nullptr, nullptr, TRUE, 1, &preview);
    builder->RenderStream(nullptr, &MEDIATYPE_Video, preview.Get(), nullptr, renderer.filter.Get());
    builder->FindPin(tee.Get(), PINDIR_OUTPUT, nullptr, nullptr, TRUE, 0, &captureOut);
    if (FAILED(builder->RenderStream(nullptr, nullptr, captureOut.Get(), grabberFilter.Get(),
                                     nullRenderer.Get())))
        return false;
    ComPtr<IMediaControl> control;
    graph.As(&control);
    if (FAILED(control->Run())) {
        renderer.Release();
        return false;
    }
    Stream(device, 1, true);
    out = Stream(device, seconds, true);
    control->Stop();
    renderer.Release();
    return true;
}

void Print(const char *mode, const char *who, const Measure &m)
{
    std::printf("%-16s %-22s camera %5.1f fps  host %5.1f fps  dropped %4" PRIu64
                "  arrival->callback median %6" PRId64 " us  p99 %6" PRId64 " us  CPU %5.1f%%\n",
                mode, who, m.cameraFps, m.hostFps, m.dropped, m.medianUs, m.p99Us, m.cpuPercent);
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    VcamRegisterServer();
    VcamRemoveAllDevices();
    wchar_t path[512] = {};
    const int device = VcamAddDevice(VCAM_MODEL_SUPPORTED, nullptr, nullptr, path, 512);
    VcamSetStartupDelay(device, 0); // speed: the start is not what is measured
    if (device < 0) {
        std::printf("no virtual camera\n");
        return 1;
    }
    const std::string narrow(path, path + std::wcslen(path));
    HWND window = CreateWindowExW(0, L"STATIC", L"frames_bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    if (InitializeDShow(window, IgnoreStatus, IgnoreStill) != 0) {
        std::printf("InitializeDShow failed\n");
        return 1;
    }
    const Mode modes[] = {{"RGB32 640x480", nullptr, 640, 480},
                          {"MJPG 640x480", "MJPG", 640, 480},
                          {"MJPG 1920x1080", "MJPG", 1920, 1080}};
    std::printf("frames_bench: %d s a measurement, %zu-bit\n", seconds, sizeof(void *) * 8);
    for (const Mode &mode : modes) {
        Measure m;
        if (BenchLibrary(narrow, device, mode, false, seconds, m))
            Print(mode.name, "library, no subscriber", m);
        if (BenchLibrary(narrow, device, mode, true, seconds, m))
            Print(mode.name, "library, subscribed", m);
        if (BenchByHand(window, path, device, mode, seconds, m))
            Print(mode.name, "by hand (in SampleCB)", m);
        else
            std::printf("%-16s by hand: the graph could not be built\n", mode.name);
    }
    std::printf("RGB24/RGB32 from MJPG or YUY2 need a decoder the platform inserts; Wine has "
                "none, so the conversion is measured on Windows only\n");
    VcamRemoveAllDevices();
    return 0;
}
