// Benchmark (not a test): the rates the virtual camera's capture pin holds in every MJPG mode (each
// size at each rate of its frame-rate list), from the time stamps of the samples it sends, as a
// client such as ffmpeg reads them.
//   mjpg_rate_bench [seconds per mode, default 5]
// Each mode streams into a Sample Grabber and a Null Renderer for that long. Per mode: the samples
// received; the rate from their stamps over the run and over its first second (the first mode of
// a size starts with the camera's frame cache cold: the pattern's looks are coded as they first
// appear); the rate from the times they arrived (as a client that stamps on arrival sees it); the
// gaps between stamps longer than one and a half frame intervals (frames the camera skipped for
// being late), the same for arrivals (a stutter), and the longest gap between two arrivals. The
// camera starts streaming at once (no start-up delay).
#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

// The filter classes MinGW-w64 does not declare, instantiated here.
#include <initguid.h>

#include "bench_camera.h"
#include "bench_timing.h"
#include "com_holders.h"
#include "kept_grabber_callback.h"
#include "platform_extras.h"
#include "vcam_control.h"

namespace {

// A sample's stamp and arrival, both in 100 ns units.
struct Arrival {
    REFERENCE_TIME stamp;
    int64_t arrived;
};

// The samples in the order they came.
class Stamps : public KeptGrabberCallback {
public:
    STDMETHODIMP SampleCB(double, IMediaSample *sample) override
    {
        const int64_t now = NowTicks();
        REFERENCE_TIME start = 0, stop = 0;
        if (FAILED(sample->GetTime(&start, &stop)))
            return S_OK;
        std::lock_guard<std::mutex> lock(mutex_);
        stamps_.push_back({start, TicksToUs(now) * 10});
        return S_OK;
    }
    std::vector<Arrival> Take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::move(stamps_);
    }

private:
    std::mutex mutex_;
    std::vector<Arrival> stamps_;
};

ComPtr<IPin> PinOf(IBaseFilter *filter, int index)
{
    ComPtr<IEnumPins> pins;
    ComPtr<IPin> pin;
    if (FAILED(filter->EnumPins(&pins)))
        return nullptr;
    for (int i = 0; pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK; ++i)
        if (i == index)
            return pin;
    return nullptr;
}

ComPtr<IBaseFilter> BindCamera(const wchar_t *path)
{
    ComPtr<IBaseFilter> filter;
    if (ComPtr<IMoniker> moniker = CameraMoniker(path))
        moniker->BindToObject(nullptr, nullptr, IID_PPV_ARGS(&filter));
    return filter;
}

// One mode: a capability and one interval of its frame-rate list.
struct Mode {
    int capability;
    LONG width, height;
    LONGLONG interval;
};

// Every MJPG mode of the camera's capture pin, in capability order, fastest rate first.
std::vector<Mode> MjpgModes(IBaseFilter *camera)
{
    std::vector<Mode> modes;
    ComPtr<IAMStreamConfig> config;
    ComPtr<IAMVideoControl> videoControl;
    ComPtr<IPin> pin = PinOf(camera, 0);
    int count = 0, size = 0;
    if (pin == nullptr || FAILED(pin.As(&config)) ||
        FAILED(camera->QueryInterface(IID_PPV_ARGS(&videoControl))) ||
        FAILED(config->GetNumberOfCapabilities(&count, &size)))
        return modes;
    for (int i = 0; i < count; ++i) {
        MediaTypePtr type;
        VIDEO_STREAM_CONFIG_CAPS caps = {};
        if (config->GetStreamCaps(i, type.Put(), reinterpret_cast<BYTE *>(&caps)) != S_OK ||
            type->subtype != MEDIASUBTYPE_MJPG || type->formattype != FORMAT_VideoInfo)
            continue;
        const auto &bmi = reinterpret_cast<VIDEOINFOHEADER *>(type->pbFormat)->bmiHeader;
        LONG rates = 0;
        TaskMemPtr<LONGLONG> intervals;
        if (FAILED(videoControl->GetFrameRateList(pin.Get(), i, {bmi.biWidth, bmi.biHeight}, &rates,
                                                  intervals.Put())))
            continue;
        for (LONG r = 0; r < rates; ++r)
            modes.push_back({i, bmi.biWidth, bmi.biHeight, intervals[static_cast<size_t>(r)]});
    }
    return modes;
}

// Streams the mode for ms and hands back the samples that came.
std::vector<Arrival> Stream(const wchar_t *path, const Mode &mode, int ms)
{
    Stamps stamps;
    ComPtr<IBaseFilter> camera = BindCamera(path), grabberFilter, sink;
    ComPtr<IGraphBuilder> graph;
    ComPtr<ISampleGrabber> grabber;
    ComPtr<IAMStreamConfig> config;
    ComPtr<IMediaControl> control;
    ComPtr<IPin> pin = camera != nullptr ? PinOf(camera.Get(), 0) : nullptr;
    MediaTypePtr type;
    VIDEO_STREAM_CONFIG_CAPS caps = {};
    if (pin == nullptr || FAILED(pin.As(&config)) ||
        config->GetStreamCaps(mode.capability, type.Put(), reinterpret_cast<BYTE *>(&caps)) != S_OK)
        return {};
    reinterpret_cast<VIDEOINFOHEADER *>(type->pbFormat)->AvgTimePerFrame = mode.interval;
    HRESULT hr = config->SetFormat(type.Get());
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&graph));
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&grabberFilter));
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&sink));
    if (SUCCEEDED(hr))
        hr = grabberFilter.As(&grabber);
    if (SUCCEEDED(hr))
        hr = grabber->SetCallback(&stamps, 0);
    for (auto [filter, name] : {std::pair{camera.Get(), L"Camera"},
                                std::pair{grabberFilter.Get(), L"Grabber"},
                                std::pair{sink.Get(), L"Sink"}})
        if (SUCCEEDED(hr))
            hr = graph->AddFilter(filter, name);
    if (SUCCEEDED(hr))
        hr = graph->ConnectDirect(pin.Get(), PinOf(grabberFilter.Get(), 0).Get(), nullptr);
    if (SUCCEEDED(hr))
        hr = graph->ConnectDirect(PinOf(grabberFilter.Get(), 1).Get(), PinOf(sink.Get(), 0).Get(),
                                  nullptr);
    if (SUCCEEDED(hr))
        hr = graph.As(&control);
    if (SUCCEEDED(hr))
        hr = control->Run();
    if (SUCCEEDED(hr)) {
        // The benchmark's measure is time itself: it streams for the span asked for.
        const int64_t start = NowTicks();
        while (MsSince(start) < ms)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        control->Stop();
    }
    if (graph != nullptr)
        for (IBaseFilter *filter : {sink.Get(), grabberFilter.Get(), camera.Get()})
            if (filter != nullptr)
                graph->RemoveFilter(filter);
    return stamps.Take();
}

// Frames a second between the first and the last of count times (100 ns), in hundredths.
int64_t RateHundredths(const std::vector<int64_t> &times, size_t count)
{
    count = std::min(count, times.size());
    if (count < 2)
        return 0;
    return RatioHundredths(static_cast<int64_t>(count - 1) * 10000000, times[count - 1] - times[0]);
}

// Gaps between successive times longer than one and a half intervals, and the longest gap.
struct Gaps {
    int count = 0;
    int64_t longest = 0;
};
Gaps GapsOf(const std::vector<int64_t> &times, LONGLONG interval)
{
    Gaps gaps;
    for (size_t i = 1; i < times.size(); ++i) {
        const int64_t gap = times[i] - times[i - 1];
        gaps.count += gap * 2 > interval * 3 ? 1 : 0;
        gaps.longest = std::max(gaps.longest, gap);
    }
    return gaps;
}

void PrintHundredths(const char *format, int64_t hundredths)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%" PRId64 ".%02" PRId64, hundredths / 100, hundredths % 100);
    std::printf(format, text);
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 5;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    VcamRegisterServer();
    VcamRemoveAllDevices();
    VcamCameraOptions options;
    VcamDefaultCameraOptions(&options);
    options.name = L"Bench Camera";
    options.startupDelayMs = 0;
    wchar_t path[512] = {};
    if (VcamAddCamera(&options, path, 512) < 0) {
        std::printf("mjpg_rate_bench: the virtual camera could not be added\n");
        return 1;
    }
    std::vector<Mode> modes;
    if (ComPtr<IBaseFilter> camera = BindCamera(path))
        modes = MjpgModes(camera.Get());
    std::printf("mjpg_rate_bench (%d-bit): %d s per mode; rates from the samples' stamps and "
                "arrivals\n",
                static_cast<int>(sizeof(void *) * 8), seconds);
    std::printf("%-10s %8s %6s | %8s %12s %7s | %8s %7s %12s\n", "MJPG", "declared", "frames",
                "stamps", "first second", "skipped", "arrivals", "stutter", "longest gap");
    for (const Mode &mode : modes) {
        std::vector<int64_t> stamps, arrivals;
        for (const Arrival &a : Stream(path, mode, seconds * 1000)) {
            stamps.push_back(a.stamp);
            arrivals.push_back(a.arrived);
        }
        size_t firstSecond = 0;
        while (firstSecond < stamps.size() && stamps[firstSecond] - stamps.front() <= 10000000)
            ++firstSecond;
        const Gaps skipped = GapsOf(stamps, mode.interval), late = GapsOf(arrivals, mode.interval);
        char size[16];
        std::snprintf(size, sizeof(size), "%ldx%ld", mode.width, mode.height);
        std::printf("%-10s ", size);
        PrintHundredths("%8s ", RatioHundredths(10000000, mode.interval));
        std::printf("%6u | ", static_cast<unsigned>(stamps.size()));
        PrintHundredths("%8s ", RateHundredths(stamps, stamps.size()));
        PrintHundredths("%12s ", RateHundredths(stamps, firstSecond));
        std::printf("%7d | ", skipped.count);
        PrintHundredths("%8s ", RateHundredths(arrivals, arrivals.size()));
        std::printf("%7d %12s\n", late.count, MsText(late.longest / 10).text);
    }
    VcamRemoveAllDevices();
    return 0;
}
