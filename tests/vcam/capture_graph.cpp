/*
 * Builds a DirectShow graph in which one camera pin feeds a Sample Grabber and a Null Renderer,
 * and keeps what comes through. Build has to succeed before the graph is run, since the control
 * interface is fetched near its end. While the graph runs, the grabber calls SampleCB, which
 * stores samples under a mutex and raises an atomic count; WaitForSamples watches that count while
 * it pumps the caller's messages. Release stops the graph and takes it apart. The free functions
 * add cameras, find a media type that can be handed to Build, and tell which format type a pin
 * connected with.
 */
#include "capture_graph.h"

#include "host_window.h"

STDMETHODIMP SampleLog::SampleCB(double, IMediaSample *sample)
{
    GrabbedSample grabbed;
    LARGE_INTEGER now;
    // Taken before the copy, so that the arrival time does not include the time spent copying the
    // picture.
    QueryPerformanceCounter(&now);
    grabbed.arrivedTicks = now.QuadPart;
    BYTE *data = nullptr;
    if (SUCCEEDED(sample->GetPointer(&data)) && data != nullptr)
        grabbed.bytes.assign(data, data + sample->GetActualDataLength());
    REFERENCE_TIME start = 0, stop = 0;
    if (SUCCEEDED(sample->GetTime(&start, &stop)))
        grabbed.start = start;
    // Locked only after the picture is copied, so First and Last wait for no more than the
    // assignments. first_ has to be set before the move empties grabbed, and the count goes up
    // last, so a reader who sees a count of 1 finds the sample in place.
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ == 0)
        first_ = grabbed;
    last_ = std::move(grabbed);
    ++count_;
    return S_OK;
}

// Hands out a copy made under the lock, as Last does. Before the first sample it has no bytes and
// a start of -1.
GrabbedSample SampleLog::First()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return first_;
}

GrabbedSample SampleLog::Last()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
}

namespace {
// COM must be initialised on the calling thread.
template <typename T>
HRESULT Create(REFCLSID clsid, ComPtr<T> &out)
{
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&out));
}
} // namespace

HRESULT CaptureGraph::Build(const std::wstring &path, int pin, const AM_MEDIA_TYPE *type)
{
    HRESULT hr = E_FAIL;
    ComPtr<IBaseFilter> camera = BindDevice(path, &hr);
    return camera != nullptr ? Build(camera.Get(), pin, type) : hr;
}

// Each step runs only if those before it succeeded, and the first failure is returned. Whatever
// was made by then stays in the members until Release.
HRESULT CaptureGraph::Build(IBaseFilter *camera, int pin, const AM_MEDIA_TYPE *type)
{
    camera_ = camera;
    pin_ = PinOf(camera, pin);
    if (pin_ == nullptr)
        return VFW_E_NOT_FOUND;
    // The format is set while the pin is still unconnected, so that the connection made below uses
    // it.
    if (type != nullptr) {
        ComPtr<IAMStreamConfig> config;
        HRESULT hr = pin_.As(&config);
        if (SUCCEEDED(hr))
            hr = config->SetFormat(const_cast<AM_MEDIA_TYPE *>(type));
        if (FAILED(hr))
            return hr;
    }
    ComPtr<ISampleGrabber> grabber;
    HRESULT hr = Create(CLSID_FilterGraph, graph_);
    if (SUCCEEDED(hr))
        hr = Create(CLSID_SampleGrabber, grabberFilter_);
    if (SUCCEEDED(hr))
        hr = Create(CLSID_NullRenderer, sink_);
    if (SUCCEEDED(hr))
        hr = grabberFilter_.As(&grabber);
    // The 0 selects SampleCB, which gets the media sample with its time stamps, instead of
    // BufferCB.
    if (SUCCEEDED(hr))
        hr = grabber->SetCallback(&samples_, 0);
    if (SUCCEEDED(hr))
        hr = graph_->AddFilter(camera_.Get(), L"Camera");
    if (SUCCEEDED(hr))
        hr = graph_->AddFilter(grabberFilter_.Get(), L"Grabber");
    if (SUCCEEDED(hr))
        hr = graph_->AddFilter(sink_.Get(), L"Sink");
    // Both filters must already be in the graph. ConnectDirect puts no converter in between, so
    // the grabber sees what the camera's pin delivers.
    if (SUCCEEDED(hr))
        hr = graph_->ConnectDirect(pin_.Get(), PinOf(grabberFilter_.Get(), 0).Get(), nullptr);
    if (SUCCEEDED(hr))
        hr = graph_->ConnectDirect(PinOf(grabberFilter_.Get(), 1).Get(),
                                   PinOf(sink_.Get(), 0).Get(), nullptr);
    if (SUCCEEDED(hr))
        hr = graph_.As(&control_);
    if (SUCCEEDED(hr))
        // MinGW-w64 declares no __uuidof for IMediaEvent.
        hr = graph_->QueryInterface(IID_IMediaEvent,
                                    reinterpret_cast<void **>(events_.GetAddressOf()));
    return hr;
}

// Counts from the creation of this object, not from the call: with 5 samples in, waiting for 5 is
// met at once, and waiting for 3 more takes a count of 8.
bool CaptureGraph::WaitForSamples(int count, DWORD timeoutMs)
{
    return PumpUntil([&] { return samples_.Count() >= count; }, timeoutMs);
}

bool CaptureGraph::NextEvent(long *code, LONG_PTR *param1, LONG_PTR *param2, DWORD timeoutMs)
{
    if (events_ == nullptr || FAILED(events_->GetEvent(code, param1, param2, timeoutMs)))
        return false;
    // GetEvent may hand out parameters that own memory, which must be given back here. The caller
    // may therefore compare the returned values but not follow them as pointers.
    events_->FreeEventParams(*code, *param1, *param2);
    return true;
}

// Lets a test read events up to its own code and so learn that an earlier one is absent, without
// waiting for a timeout.
HRESULT CaptureGraph::PostSentinel(long code)
{
    ComPtr<IMediaEventSink> sink;
    HRESULT hr = graph_ != nullptr ? graph_.As(&sink) : E_UNEXPECTED;
    return SUCCEEDED(hr) ? sink->Notify(code, 0, 0) : hr;
}

// Copes with a partly built graph and with a second call, since every pointer is checked before
// use. Streaming stops before the filters are removed. The recorded samples and their count
// remain.
void CaptureGraph::Release()
{
    if (control_ != nullptr)
        control_->Stop();
    if (graph_ != nullptr) {
        for (IBaseFilter *filter : {sink_.Get(), grabberFilter_.Get(), camera_.Get()})
            if (filter != nullptr)
                graph_->RemoveFilter(filter);
    }
    events_.Reset();
    control_.Reset();
    graph_.Reset();
    pin_.Reset();
    sink_.Reset();
    grabberFilter_.Reset();
    camera_.Reset();
}

VcamCameraOptions FastCamera(int model, const wchar_t *serial)
{
    VcamCameraOptions options;
    VcamDefaultCameraOptions(&options);
    options.model = model;
    options.serial = serial;
    options.startupDelayMs = 0;
    return options;
}

VcamDevice AddCamera(const VcamCameraOptions &options)
{
    wchar_t path[512] = {};
    const int id = VcamAddCamera(&options, path, 512);
    return {id, id >= 0 ? path : L""};
}

// The first match in the pin's own order wins. Height is not compared, so of two entries with the
// same width, subtype and format type the earlier one is returned.
void FindCapability(IPin *pin, const GUID &subtype, LONG width, const GUID &formatType,
                    TaskMediaType &type)
{
    type.Reset();
    ComPtr<IAMStreamConfig> config;
    int count = 0, size = 0;
    if (pin == nullptr || FAILED(pin->QueryInterface(IID_PPV_ARGS(&config))) ||
        FAILED(config->GetNumberOfCapabilities(&count, &size)))
        return;
    for (int i = 0; i < count; ++i) {
        VIDEO_STREAM_CONFIG_CAPS caps{};
        if (config->GetStreamCaps(i, type.Put(), reinterpret_cast<BYTE *>(&caps)) != S_OK)
            continue;
        const auto *info2 = reinterpret_cast<const VIDEOINFOHEADER2 *>(type->pbFormat);
        // The two video format blocks keep their bitmap header at different offsets, so the format
        // type decides where the width is read.
        const BITMAPINFOHEADER *bmi = type->formattype == FORMAT_VideoInfo2
                                          ? &info2->bmiHeader
                                          : &type.Info().bmiHeader;
        if (type->subtype == subtype && type->formattype == formatType && bmi->biWidth == width)
            return;
    }
    // Clears the last candidate looked at, which did not match.
    type.Reset();
}

GUID ConnectedFormatType(IPin *pin)
{
    AM_MEDIA_TYPE type{};
    if (pin == nullptr || pin->ConnectionMediaType(&type) != S_OK)
        return GUID_NULL;
    const GUID formatType = type.formattype;
    // The pin filled the caller's record with a format block of task memory.
    CoTaskMemFree(type.pbFormat);
    if (type.pUnk != nullptr)
        type.pUnk->Release();
    return formatType;
}
