// The graph the library builds, built here without the library and run on Wine's own filters:
// capture pin -> Smart Tee -> Enhanced Video Renderer in a window; still pin -> Sample Grabber ->
// Null Renderer.
#include <gtest/gtest.h>

#include <d3d9.h>
#include <evr.h>
#include <mftransform.h>
#include <qedit.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "com_helpers.h"
#include "host_window.h"
#include "kept_grabber_callback.h"
#include "test_output.h"
#include "vcam_test.h"

namespace {

// The host's side of the still branch: keeps what BufferCB hands over.
class StillCatcher : public KeptGrabberCallback {
public:
    // The grabber calls this from inside its Receive, on a streaming thread, while the test thread
    // polls Count and Last. The bytes are copied because the buffer belongs to the sample and may
    // be reused once the call returns.
    STDMETHODIMP BufferCB(double, BYTE *buffer, long length) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        last_.assign(buffer, buffer + length);
        // Counted after the copy, so a waiter that sees Count reach n finds the n-th picture, or a
        // later one, in Last.
        ++count_;
        return S_OK;
    }
    int Count() const { return count_.load(); }
    // Returns a copy made under the lock, so a callback arriving later cannot change what the
    // caller is examining.
    std::vector<BYTE> Last()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return last_;
    }

private:
    std::mutex mutex_;
    std::vector<BYTE> last_;
    // Atomic because Count reads it without taking the mutex.
    std::atomic<int> count_{0};
};

// Width and height from a JPEG's baseline frame header; false when the data is no complete
// baseline JPEG (SOI first, SOF0, SOS, EOI last).
bool ParseJpeg(const std::vector<BYTE> &data, int *width, int *height)
{
    // The size check comes first: with fewer than two bytes, data.size() - 2 would wrap around and
    // index far outside the vector.
    if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8 || data[data.size() - 2] != 0xFF ||
        data[data.size() - 1] != 0xD9)
        return false;
    bool frame = false;
    // Walks the segments after SOI. i stands on a marker's 0xFF, and the bound guarantees that the
    // marker and its two length bytes can be read.
    for (std::size_t i = 2; i + 4 <= data.size();) {
        if (data[i] != 0xFF)
            return false;
        BYTE marker = data[i + 1];
        // Big-endian, and the length counts its own two bytes but not the marker: 00 11 gives 17.
        std::size_t length = (static_cast<std::size_t>(data[i + 2]) << 8) | data[i + 3];
        // In SOF0 one byte of sample precision follows the length, then height, then width. 02 D0
        // at i + 5 gives 720 and 05 00 at i + 7 gives 1280. Without this marker both outputs stay
        // as the caller set them, which is why callers start them at 0.
        if (marker == 0xC0 && i + 9 <= data.size()) {
            *height = (data[i + 5] << 8) | data[i + 6];
            *width = (data[i + 7] << 8) | data[i + 8];
            frame = true;
        }
        if (marker == 0xDA)
            return frame; // entropy-coded data follows the scan header
        // Skips the two marker bytes plus the length. A segment at 2 with length 16 puts the next
        // marker at 20; if no marker stands there, the check at the loop's top rejects the data.
        i += 2 + length;
    }
    // The segments ran out before any scan header, so there is no picture even if a frame header
    // was seen.
    return false;
}

// Plain ints rather than bytes, so that the channel differences in Near can go negative.
struct Rgb {
    int r, g, b;
};

// Allows for colour conversion and scaling: against 255, a channel of 208 passes and 207 does not.
// Two different bars differ by 255 in at least one channel, so no pixel can be near both.
bool Near(const Rgb &a, const Rgb &b)
{
    return std::abs(a.r - b.r) < 48 && std::abs(a.g - b.g) < 48 && std::abs(a.b - b.b) < 48;
}

// The window's client area as the screen shows it, row by row from the top.
std::vector<Rgb> CaptureClient(HWND window, int *width, int *height)
{
    RECT client{};
    GetClientRect(window, &client);
    // The copy below reads from the screen's device context, so the client area's corner has to be
    // given in screen coordinates.
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    *width = client.right;
    *height = client.bottom;
    std::vector<Rgb> pixels;
    // The whole screen, not the window's own context: the pixels are what a user would see,
    // including any window lying on top.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = *width;
    // A negative height makes the bitmap top-down, so the first row in memory is the top one and
    // pixel (x, row) is at row * width + x.
    info.bmiHeader.biHeight = -*height;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row needs no padding, which lets the loop below run through all pixels with a
    // single index.
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // If the bitmap cannot be created, the result is an empty vector; callers must check for that
    // before indexing a row.
    if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, *width, *height, screen, origin.x, origin.y, SRCCOPY);
        // GDI may batch its drawing calls; the copy has to be carried out before the bitmap's
        // memory is read directly.
        GdiFlush();
        const auto *p = static_cast<const BYTE *>(bits);
        // Each pixel is stored as blue, green, red and an unused byte, hence the offsets 2, 1 and
        // 0.
        for (int i = 0; i < *width * *height; ++i)
            pixels.push_back({p[4 * i + 2], p[4 * i + 1], p[4 * i]});
        // A bitmap cannot be deleted while it is selected into a device context, so the old object
        // goes back first.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// How many of the pattern's eight bars, in their order, a row of the picture shows.
int BarsInOrder(const std::vector<Rgb> &pixels, int width, int row)
{
    static const Rgb kBars[8] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                 {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    // The bar looked for next, and so also the number found. Pixels that do not match it are
    // passed over, which tolerates blurred edges and borders. A missing bar stops the count:
    // white, yellow, green without cyan gives 2.
    int next = 0;
    for (int x = 0; x < width && next < 8; ++x)
        if (Near(pixels[static_cast<std::size_t>(row) * width + x], kBars[next]))
            ++next;
    return next;
}

// Fixture for tests that run the full topology. A test calls Build, then Run, then Release. Build
// and Run use fatal assertions, which only leave the function they are in, so tests wrap both in
// ASSERT_NO_FATAL_FAILURE.
class VcamGraph : public VcamTest {
protected:
    // Everything of one graph, released in reverse order by the destructor.
    struct Graph {
        ComPtr<IBaseFilter> camera, smartTee, renderer, grabberFilter, nullRenderer;
        ComPtr<IGraphBuilder> graph;
        ComPtr<ICaptureGraphBuilder2> builder;
        ComPtr<IMediaControl> control;
        ComPtr<IMFVideoDisplayControl> display;
        ComPtr<IPin> capturePin, stillPin, previewPin;
        ComPtr<ISampleGrabber> grabber;
        ComPtr<IAMVideoControl> videoControl;
        ComPtr<IMFTransform> mixer;
    };

    template <typename T>
    static HRESULT Create(REFCLSID clsid, ComPtr<T> &out)
    {
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&out));
    }

    // Builds the library's topology for the device at path.
    void Build(Graph &g, const std::wstring &path)
    {
        g.camera = BindDevice(path);
        ASSERT_NE(g.camera, nullptr);
        ASSERT_EQ(Create(CLSID_FilterGraph, g.graph), S_OK);
        ASSERT_EQ(Create(CLSID_CaptureGraphBuilder2, g.builder), S_OK);
        // Ties the builder to this graph before it is asked to find or connect anything; otherwise
        // it would work in a graph of its own.
        ASSERT_EQ(g.builder->SetFiltergraph(g.graph.Get()), S_OK);
        ASSERT_EQ(g.graph->AddFilter(g.camera.Get(), L"Camera"), S_OK);

        // Both stream configurations, and the current format set back on each pin.
        for (const GUID *category : {&PIN_CATEGORY_CAPTURE, &PIN_CATEGORY_STILL}) {
            // The builder finds the pin by its category. Setting back the format just read should
            // change nothing, and it is done before any pin is connected.
            ComPtr<IAMStreamConfig> config;
            ASSERT_EQ(g.builder->FindInterface(category, &MEDIATYPE_Video, g.camera.Get(),
                                               IID_IAMStreamConfig, &config),
                      S_OK);
            TaskMediaType current;
            ASSERT_EQ(config->GetFormat(current.Put()), S_OK);
            EXPECT_EQ(config->SetFormat(current.Get()), S_OK);
        }

        ASSERT_EQ(Create(CLSID_EnhancedVideoRenderer, g.renderer), S_OK);
        // Wine's renderer (8.0) crashes when its own mixer is disconnected: it gets one of ours,
        // swapped for a fresh one before the graph goes (Release), as the library does.
        ComPtr<IMFVideoRenderer> videoRenderer;
        ASSERT_EQ(g.renderer.As(&videoRenderer), S_OK);
        ASSERT_EQ(MFCreateVideoMixer(nullptr, __uuidof(IDirect3DDevice9), IID_PPV_ARGS(&g.mixer)),
                  S_OK);
        // The null presenter asks for the renderer's default one. This comes before the display
        // service is fetched and before any pin connects, since both depend on the mixer and
        // presenter in place.
        ASSERT_EQ(videoRenderer->InitializeRenderer(g.mixer.Get(), nullptr), S_OK);
        ComPtr<IMFGetService> service;
        ASSERT_EQ(g.renderer.As(&service), S_OK);
        ASSERT_EQ(service->GetService(MR_VIDEO_RENDER_SERVICE, IID_PPV_ARGS(&g.display)), S_OK);
        ASSERT_EQ(g.display->SetVideoWindow(window.Handle()), S_OK);
        g.display->SetAspectRatioMode(MFVideoARMode_PreservePicture);
        ASSERT_EQ(g.graph->AddFilter(g.renderer.Get(), L"Enhanced Video Renderer"), S_OK);
        ASSERT_EQ(Create(CLSID_SmartTee, g.smartTee), S_OK);
        ASSERT_EQ(g.graph->AddFilter(g.smartTee.Get(), L"SmartTee"), S_OK);
        ASSERT_EQ(Create(CLSID_SampleGrabber, g.grabberFilter), S_OK);
        ASSERT_EQ(g.graph->AddFilter(g.grabberFilter.Get(), L"Sample Grabber"), S_OK);
        ASSERT_EQ(Create(CLSID_NullRenderer, g.nullRenderer), S_OK);
        ASSERT_EQ(g.graph->AddFilter(g.nullRenderer.Get(), L"Null Renderer"), S_OK);

        // The index counts unconnected output pins only. Both camera pins are therefore looked up
        // before either is connected: once the capture pin was connected, the still pin would be
        // at 0 instead of 1.
        ASSERT_EQ(g.builder->FindPin(g.camera.Get(), PINDIR_OUTPUT, nullptr, nullptr, TRUE, 0,
                                     &g.capturePin),
                  S_OK);
        ASSERT_EQ(g.builder->FindPin(g.camera.Get(), PINDIR_OUTPUT, nullptr, nullptr, TRUE, 1,
                                     &g.stillPin),
                  S_OK);
        ASSERT_EQ(g.builder->RenderStream(nullptr, nullptr, g.capturePin.Get(), nullptr,
                                          g.smartTee.Get()),
                  S_OK);
        // Only the tee's input is connected by now, so both outputs are still counted and index 1
        // is the second, its preview pin.
        ASSERT_EQ(g.builder->FindPin(g.smartTee.Get(), PINDIR_OUTPUT, nullptr, nullptr, TRUE, 1,
                                     &g.previewPin),
                  S_OK);
        ASSERT_EQ(g.builder->RenderStream(nullptr, nullptr, g.stillPin.Get(), g.grabberFilter.Get(),
                                          g.nullRenderer.Get()),
                  S_OK);
        ASSERT_EQ(g.builder->RenderStream(nullptr, &MEDIATYPE_Video, g.previewPin.Get(), nullptr,
                                          g.renderer.Get()),
                  S_OK);

        ASSERT_EQ(g.grabberFilter.As(&g.grabber), S_OK);
        ASSERT_EQ(g.grabber->SetOneShot(TRUE), S_OK);
        ASSERT_EQ(g.grabber->SetBufferSamples(TRUE), S_OK);
        // 1 selects BufferCB, 0 would select SampleCB. The catcher is a member of the fixture and
        // so outlives the Graph, which is local to the test.
        ASSERT_EQ(g.grabber->SetCallback(&catcher, 1), S_OK);
        ASSERT_EQ(g.camera.As(&g.videoControl), S_OK);
        ASSERT_EQ(g.graph.As(&g.control), S_OK);
    }

    // Stops the graph and lets the renderer's connected mixer and presenter go without a crash.
    static void Release(Graph &g)
    {
        // Streaming has to end before the renderer's parts are swapped. The null checks here and
        // below let a partly built Graph be released as well.
        if (g.control != nullptr)
            g.control->Stop();
        ComPtr<IMFVideoRenderer> videoRenderer;
        if (g.renderer != nullptr && SUCCEEDED(g.renderer.As(&videoRenderer)) &&
            SUCCEEDED(videoRenderer->InitializeRenderer(nullptr, nullptr))) {
            // The renderer has fresh parts now, but the old mixer and presenter, still held here,
            // keep the service pointers they got from it. They are told to drop them before their
            // last references go.
            for (IUnknown *client : {static_cast<IUnknown *>(g.mixer.Get()),
                                     static_cast<IUnknown *>(g.display.Get())}) {
                ComPtr<IMFTopologyServiceLookupClient> lookup;
                if (client != nullptr && SUCCEEDED(client->QueryInterface(IID_PPV_ARGS(&lookup))))
                    lookup->ReleaseServicePointers();
            }
        }
        // Drops all references now rather than at the end of the scope, so a test can check for
        // live objects while g is still declared.
        g = Graph{};
    }

    void Run(Graph &g)
    {
        // Run may answer S_FALSE while the graph is still changing state, so any success code is
        // accepted.
        ASSERT_TRUE(SUCCEEDED(g.control->Run()));
        RECT client{};
        GetClientRect(window.Handle(), &client);
        // A null source rectangle means the whole frame; the destination is the window's full
        // client area.
        g.display->SetVideoPosition(nullptr, &client);
    }

    HostWindow window{640, 520};
    StillCatcher catcher;
};

} // namespace

TEST_F(VcamGraph, PreviewRendersStillDecodesStopEndsStreamingAndNothingLeaks)
{
    const VcamDevice camera = devices.Add();
    {
        // The inner scope ends before the live-object check, so nothing local to the test still
        // holds the graph by then.
        Graph g;
        ASSERT_NO_FATAL_FAILURE(Build(g, camera.path));
        ASSERT_NO_FATAL_FAILURE(Run(g));

        // Frames reach the renderer's branch at the format's rate.
        ASSERT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) >= 15; }));

        // The pattern's colour bars are on the screen, in the window (raised above any window of
        // another test program on the same display).
        SetWindowPos(window.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        int width = 0, height = 0, bars = 0;
        // Delivered frames may not be on the screen yet, so the capture is repeated. The outcome
        // of the wait is ignored because the check on bars below reports how many were found. The
        // row lies a quarter of the way down: 130 for a client height of 520.
        PumpUntil([&] {
            std::vector<Rgb> pixels = CaptureClient(window.Handle(), &width, &height);
            bars = pixels.empty() ? 0 : BarsInOrder(pixels, width, height / 4);
            return bars == 8;
        });
        EXPECT_EQ(bars, 8) << "colour bars seen in the window";

        // One trigger, one still: a baseline JPEG in the still pin's current format.
        EXPECT_EQ(camera.FramesDelivered(VCAM_PIN_STILL), 0);
        ASSERT_EQ(g.videoControl->SetMode(g.stillPin.Get(), VideoControlFlag_Trigger), S_OK);
        ASSERT_TRUE(PumpUntil([&] { return catcher.Count() == 1; }));
        // Counted when the grabber's Receive, which called BufferCB, has returned.
        EXPECT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_STILL) == 1; }));
        std::vector<BYTE> still = catcher.Last();
        int stillWidth = 0, stillHeight = 0;
        EXPECT_TRUE(ParseJpeg(still, &stillWidth, &stillHeight));
        EXPECT_EQ(stillWidth, 1280);
        EXPECT_EQ(stillHeight, 720);
        EXPECT_TRUE(WriteFileBytes(TestOutputPath(L"graph_still.jpg"), still.data(), still.size()));

        // Stop ends streaming: the pins' threads have ended when it returns, so no frame follows.
        EXPECT_EQ(VcamStreamingThreads(camera.path.c_str(), VCAM_PIN_CAPTURE), 1);
        // The still pin has its thread for the whole run, not just while sending: its only picture
        // was delivered before this check.
        EXPECT_EQ(VcamStreamingThreads(camera.path.c_str(), VCAM_PIN_STILL), 1);
        ASSERT_TRUE(SUCCEEDED(g.control->Stop()));
        EXPECT_EQ(VcamStreamingThreads(camera.path.c_str(), VCAM_PIN_CAPTURE), 0);
        EXPECT_EQ(VcamStreamingThreads(camera.path.c_str(), VCAM_PIN_STILL), 0);
        Release(g);
    }
    EXPECT_TRUE(devices.Vcam().WaitForNoLiveObjects());
}

namespace {

// A StillCatcher that counts every sample, for a grabber without one-shot.
using SampleCatcher = StillCatcher;

// Sets the pin's format to the capability of subtype and width.
HRESULT SelectFormat(IPin *pin, const GUID &subtype, LONG width)
{
    ComPtr<IAMStreamConfig> config;
    HRESULT hr = pin->QueryInterface(IID_PPV_ARGS(&config));
    if (FAILED(hr))
        return hr;
    int count = 0, size = 0;
    config->GetNumberOfCapabilities(&count, &size);
    for (int i = 0; i < count; ++i) {
        // A new holder for each capability, so every type is let go before the next is fetched.
        TaskMediaType type;
        VIDEO_STREAM_CONFIG_CAPS caps{};
        // The subtype is compared before Info reads the format block. The first match wins, and
        // the result of setting it is the function's result.
        if (config->GetStreamCaps(i, type.Put(), reinterpret_cast<BYTE *>(&caps)) == S_OK &&
            type->subtype == subtype && type.Info().bmiHeader.biWidth == width)
            return config->SetFormat(type.Get());
    }
    return VFW_E_NOT_FOUND;
}

} // namespace

TEST_F(VcamGraph, MjpgFramesAndYuy2StillsCarryTheirFormats)
{
    const VcamDevice camera = devices.Add();
    // Declared outside the block so that it outlives the graph whose grabber calls it.
    SampleCatcher frames;
    {
        ComPtr<IBaseFilter> filter = BindDevice(camera.path);
        ComPtr<IGraphBuilder> graph;
        ComPtr<ICaptureGraphBuilder2> builder;
        ASSERT_EQ(Create(CLSID_FilterGraph, graph), S_OK);
        ASSERT_EQ(Create(CLSID_CaptureGraphBuilder2, builder), S_OK);
        ASSERT_EQ(builder->SetFiltergraph(graph.Get()), S_OK);
        ASSERT_EQ(graph->AddFilter(filter.Get(), L"Camera"), S_OK);
        ComPtr<IPin> capture = PinOf(filter.Get(), 0), still = PinOf(filter.Get(), 1);
        // Formats are chosen before the pins are connected, so that the connections are made with
        // them.
        ASSERT_EQ(SelectFormat(capture.Get(), MEDIASUBTYPE_MJPG, 1920), S_OK);
        ASSERT_EQ(SelectFormat(still.Get(), MEDIASUBTYPE_YUY2, 640), S_OK);

        ComPtr<IBaseFilter> grabbers[2], sinks[2];
        // Branch 0 carries the capture frames to a grabber that passes every sample; branch 1
        // carries the stills to a one-shot grabber.
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(Create(CLSID_SampleGrabber, grabbers[i]), S_OK);
            ASSERT_EQ(Create(CLSID_NullRenderer, sinks[i]), S_OK);
            ASSERT_EQ(graph->AddFilter(grabbers[i].Get(), i == 0 ? L"Frames" : L"Stills"), S_OK);
            ASSERT_EQ(graph->AddFilter(sinks[i].Get(), i == 0 ? L"Sink 0" : L"Sink 1"), S_OK);
            ComPtr<ISampleGrabber> grabber;
            ASSERT_EQ(grabbers[i].As(&grabber), S_OK);
            grabber->SetOneShot(i == 1 ? TRUE : FALSE);
            grabber->SetCallback(i == 0 ? &frames : &catcher, 1);
        }
        ASSERT_EQ(builder->RenderStream(nullptr, nullptr, capture.Get(), grabbers[0].Get(),
                                        sinks[0].Get()),
                  S_OK);
        ASSERT_EQ(
            builder->RenderStream(nullptr, nullptr, still.Get(), grabbers[1].Get(), sinks[1].Get()),
            S_OK);
        ComPtr<IMediaControl> control;
        ASSERT_EQ(graph.As(&control), S_OK);
        ASSERT_TRUE(SUCCEEDED(control->Run()));

        // Full-HD JPEG frames: ten well within the wait.
        ASSERT_TRUE(PumpUntil([&] { return frames.Count() >= 10; }));
        std::vector<BYTE> jpeg = frames.Last();
        int width = 0, height = 0;
        EXPECT_TRUE(ParseJpeg(jpeg, &width, &height));
        EXPECT_EQ(width, 1920);
        EXPECT_EQ(height, 1080);
        EXPECT_TRUE(WriteFileBytes(TestOutputPath(L"capture_frame.jpg"), jpeg.data(), jpeg.size()));

        ComPtr<IAMVideoControl> videoControl;
        ASSERT_EQ(filter.As(&videoControl), S_OK);
        ASSERT_EQ(videoControl->SetMode(still.Get(), VideoControlFlag_Trigger), S_OK);
        ASSERT_TRUE(PumpUntil([&] { return catcher.Count() == 1; }));
        // YUY2 takes two bytes per pixel and has no header: 640 x 480 x 2 = 614400 bytes.
        EXPECT_EQ(catcher.Last().size(), 640u * 480u * 2u);
        ASSERT_TRUE(SUCCEEDED(control->Stop()));
        // Removing a filter also disconnects its pins. The renderer handling in Release is not
        // needed, as this graph has no Enhanced Video Renderer.
        for (int i = 0; i < 2; ++i) {
            graph->RemoveFilter(grabbers[i].Get());
            graph->RemoveFilter(sinks[i].Get());
        }
        graph->RemoveFilter(filter.Get());
    }
    EXPECT_TRUE(devices.Vcam().WaitForNoLiveObjects());
}

TEST_F(VcamGraph, ATriggerWhileTheGraphIsStoppedTakesNoPicture)
{
    const VcamDevice camera = devices.Add();
    Graph g;
    ASSERT_NO_FATAL_FAILURE(Build(g, camera.path));
    // The call succeeds although nothing streams, but the trigger is not kept for later. The five
    // capture frames awaited below give a remembered one time to show itself.
    ASSERT_EQ(g.videoControl->SetMode(g.stillPin.Get(), VideoControlFlag_Trigger), S_OK);
    ASSERT_NO_FATAL_FAILURE(Run(g));
    ASSERT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) >= 5; }));
    EXPECT_EQ(catcher.Count(), 0);
    EXPECT_EQ(camera.FramesDelivered(VCAM_PIN_STILL), 0);
    Release(g);
}

TEST_F(VcamGraph, UnpluggingWhileThePreviewRendersStopsTheStreamAndTheGraphStillComesDown)
{
    const VcamDevice camera = devices.Add();
    Graph g;
    ASSERT_NO_FATAL_FAILURE(Build(g, camera.path));
    ASSERT_NO_FATAL_FAILURE(Run(g));
    ASSERT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) >= 5; }));
    ASSERT_EQ(VcamUnplug(camera.id), 0);
    // The streams ended before the unplug returned: no frame follows.
    EXPECT_EQ(VcamStreamingThreads(camera.path.c_str(), VCAM_PIN_CAPTURE), 0);
    // The still stream ends too, although it was never triggered.
    EXPECT_EQ(VcamStreamingThreads(camera.path.c_str(), VCAM_PIN_STILL), 0);
    EXPECT_EQ(g.videoControl->SetMode(g.stillPin.Get(), VideoControlFlag_Trigger),
              VCAM_E_DEVICE_REMOVED);
    // The graph is taken down after its camera is gone, and the removed filter must still be freed
    // completely.
    Release(g);
    EXPECT_TRUE(devices.Vcam().WaitForNoLiveObjects());
}

// The still pin answers every trigger, also after the one-shot grabber has answered S_FALSE;
// Wine's grabber calls BufferCB again only once SetOneShot(TRUE) re-arms it.
TEST_F(VcamGraph, EveryTriggerSendsAStillAndAOneShotGrabberPassesOnlyTheFirstUntilRearmed)
{
    const VcamDevice camera = devices.Add();
    Graph g;
    ASSERT_NO_FATAL_FAILURE(Build(g, camera.path));
    ASSERT_NO_FATAL_FAILURE(Run(g));
    ASSERT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) >= 3; }));
    for (int trigger = 1; trigger <= 2; ++trigger) {
        ASSERT_EQ(g.videoControl->SetMode(g.stillPin.Get(), VideoControlFlag_Trigger), S_OK);
        // Waits for each still before the next trigger, so that two triggers cannot run into one.
        ASSERT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_STILL) == trigger; }));
    }
    // Two stills were delivered but only the first reached the callback. The count is settled,
    // because a delivery is counted only after the grabber's Receive has returned.
    EXPECT_EQ(catcher.Count(), 1);
    ASSERT_EQ(g.grabber->SetOneShot(TRUE), S_OK);
    ASSERT_EQ(g.videoControl->SetMode(g.stillPin.Get(), VideoControlFlag_Trigger), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return catcher.Count() == 2; }));
    // The pin's count includes the still the grabber held back, so it stands at 3 while the
    // catcher has 2.
    EXPECT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_STILL) == 3; }));
    Release(g);
}
