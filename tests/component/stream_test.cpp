// Stream formats, format selection, standard controls and stills on the virtual camera, with
// Wine's real graph: what a host sees through the exports, and the graph state behind it.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include <cstring>
#include <string>
#include <vector>

#include "camera.h"
#include "graph.h"
#include "graph_objects.h"
#include "host_window.h"
#include "image_property_record.h"
#include "library_state.h"
#include "log_capture.h"
#include "still_recorder.h"
#include "uvccam.h"
#include "vcam_fixture.h"

namespace {

std::vector<int32_t> g_statuses;
void __cdecl RecordStatus(int32_t *status) { g_statuses.push_back(*status); }

bool IsJpeg(const std::vector<unsigned char> &image)
{
    return image.size() > 4 && image[0] == 0xFF && image[1] == 0xD8 &&
           image[image.size() - 2] == 0xFF && image[image.size() - 1] == 0xD9;
}

std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

// A record as the host supplies it before a filling call.
ImageProperty Blank()
{
    ImageProperty record;
    std::memset(&record, 0xCD, sizeof(record));
    return record;
}

struct Listed {
    std::string format; // "" when the library left the bytes alone
    int32_t width, height, rate;
    bool operator==(const Listed &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Listed &l)
{
    return out << "{" << l.format << " " << l.width << "x" << l.height << " @" << l.rate << "}";
}

Listed Read(const ImageProperty &record)
{
    const ImageProperty blank = Blank();
    const bool written = std::memcmp(record.format, blank.format, 5) != 0;
    return {written ? std::string(record.format, strnlen(record.format, 5)) : "", record.width,
            record.height, record.frameRate};
}

// Counts, fills room for one more than counted, and checks that the spare record stays blank.
std::vector<Listed> List(int32_t stillPin)
{
    const int32_t count = GetImageProperty(stillPin, nullptr);
    EXPECT_GE(count, 0);
    if (count < 0)
        return {};
    std::vector<ImageProperty> records(static_cast<size_t>(count) + 1, Blank());
    EXPECT_EQ(GetImageProperty(stillPin, records.data()), 0);
    const ImageProperty blank = Blank();
    EXPECT_EQ(std::memcmp(&records.back(), &blank, sizeof(blank)), 0) << "written past the count";
    std::vector<Listed> listed;
    for (int32_t i = 0; i < count; ++i)
        listed.push_back(Read(records[static_cast<size_t>(i)]));
    return listed;
}

Listed Current(int32_t stillPin)
{
    ImageProperty record = Blank();
    EXPECT_EQ(GetCurrentImageProperty(stillPin, &record), 0);
    return Read(record);
}

OAFilterState GraphState()
{
    ComPtr<IMediaControl> control;
    OAFilterState state = -1;
    if (DefaultCamera().pGraph && SUCCEEDED(DefaultCamera().pGraph.As(&control)))
        control->GetState(5000, &state);
    return state;
}

size_t FiltersInGraph()
{
    size_t count = 0;
    ComPtr<IEnumFilters> filters;
    if (!DefaultCamera().pGraph || FAILED(DefaultCamera().pGraph->EnumFilters(&filters)))
        return 0;
    ComPtr<IBaseFilter> filter;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        ++count;
        filter.Reset();
    }
    return count;
}

bool Connected(IPin *pin)
{
    ComPtr<IPin> peer;
    return pin != nullptr && pin->ConnectedTo(&peer) == S_OK;
}

class Stream : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_statuses.clear();
        stills::Clear();
        ASSERT_EQ(InitializeDShow(window.Handle(), RecordStatus, stills::Record), 0);
    }
    void TearDown() override
    {
        DeinitializeDevice();
        g_graphPlatform = kSystemGraphPlatform;
    }

    VcamDevice OpenCamera(int model = VCAM_MODEL_SUPPORTED)
    {
        VcamDevice camera = devices.Add(model);
        EXPECT_EQ(InitializeDevice(Narrow(camera.path).c_str()), -1);
        return camera;
    }
    // The preview runs and the capture pin streams.
    void Preview(const VcamDevice &camera)
    {
        ASSERT_EQ(StartPreview(), 0);
        const LONG frames = camera.FramesDelivered(VCAM_PIN_CAPTURE);
        ASSERT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) > frames; }));
    }
    // A still reaches the host: the graph runs. (With an MJPG or YUY2 capture format Wine's
    // renderer does not connect, and the Smart Tee then refuses the capture pin's frames.)
    bool TakesAStill()
    {
        const size_t before = stills::Count();
        return CaptureStillFrame() == 0 && PumpUntil([&] { return stills::Count() > before; });
    }

    VcamDevices devices;
    HostWindow window;
};

} // namespace

TEST_F(Stream, TheVideoPinListsEveryRateOfEveryCapability)
{
    OpenCamera();
    // The camera's capabilities in order, each with its frame-rate list; RGB32 has no text.
    const std::vector<Listed> expected = {
        {"MJPG", 1920, 1080, 30}, {"MJPG", 1920, 1080, 15}, {"MJPG", 1280, 720, 30},
        {"MJPG", 1280, 720, 29},  {"MJPG", 1280, 720, 15},  {"MJPG", 640, 480, 30},
        {"MJPG", 640, 480, 15},   {"YUY2", 640, 480, 30},   {"YUY2", 640, 480, 15},
        {"YUY2", 1280, 720, 10},  {"YUY2", 1280, 720, 5},   {"YUY2", 320, 240, 30},
        {"YUY2", 320, 240, 15},   {"UYVY", 640, 480, 30},   {"UYVY", 640, 480, 15},
        {"", 640, 480, 30},       {"", 640, 480, 15},       {"", 320, 240, 30},
        {"", 320, 240, 15},
    };
    EXPECT_EQ(List(0), expected);
    // The default current format is RGB32, the one Wine's renderer draws.
    EXPECT_EQ(Current(0), (Listed{"", 640, 480, 30}));
}

TEST_F(Stream, TheStillPinListsEachFormatOnceAtItsDefaultRate)
{
    OpenCamera();
    const std::vector<Listed> expected = {
        {"MJPG", 1280, 720, 15}, {"MJPG", 1920, 1080, 15}, {"MJPG", 640, 480, 15},
        {"YUY2", 640, 480, 15},  {"YUY2", 1280, 720, 5},
    };
    EXPECT_EQ(List(1), expected);
    EXPECT_EQ(Current(1), (Listed{"MJPG", 1280, 720, 15}));
}

TEST_F(Stream, ACameraThatCannotListRatesListsNoVideoFormats)
{
    const VcamDevice camera = OpenCamera();
    VcamFailFrameRateList(camera.id, 1);
    EXPECT_EQ(GetImageProperty(0, nullptr), 0);
    EXPECT_EQ(List(1).size(), 5u); // the still pin has no rate lists
    VcamFailFrameRateList(camera.id, 0);
    EXPECT_EQ(GetImageProperty(0, nullptr), 19);
}

TEST_F(Stream, ACaptureFilterWithoutVideoControlListsNothingAndTakesNoStills)
{
    const VcamDevice camera = devices.Add();
    VcamFailInterface(camera.id, IID_IAMVideoControl, 1);
    ASSERT_EQ(InitializeDevice(Narrow(camera.path).c_str()), -1);
    LogCapture log;
    EXPECT_EQ(GetImageProperty(0, nullptr), -1);
    EXPECT_EQ(GetImageProperty(1, nullptr), -1);
    EXPECT_EQ(log.Count(L"Error IID_IAMVideoControl....\r\n"), 2u);
    EXPECT_EQ(CaptureStillFrame(), -1);
    VcamFailInterface(camera.id, IID_IAMVideoControl, 0);
}

TEST_F(Stream, SelectingWhilePreviewingRestartsThePreviewWithTheNewFormat)
{
    const VcamDevice camera = OpenCamera();
    Preview(camera);
    const ImageProperty wanted = Record("MJPG", 640, 480, 15);
    EXPECT_EQ(SetImageProperty(0, &wanted), 0);
    EXPECT_EQ(g_statuses, (std::vector<int32_t>{3, 4, 3}));
    EXPECT_EQ(Current(0), (Listed{"MJPG", 640, 480, 15}));
    EXPECT_EQ(GraphState(), State_Running);
    EXPECT_TRUE(Connected(DefaultCamera().pCameraCapturePin.Get()));
    EXPECT_TRUE(TakesAStill());
}

TEST_F(Stream, SelectingWhileStoppedSetsTheFormatButAnswersMinusOne)
{
    OpenCamera();
    LogCapture log;
    // 640x480's first capability is MJPG: it is offered as YUY2, refused, and the YUY2
    // capability of that size takes the request.
    const ImageProperty wanted = Record("YUY2", 640, 480, 15);
    EXPECT_EQ(SetImageProperty(0, &wanted), -1);
    EXPECT_EQ(log.Count(L"Video SetFormat 1..."), 2u);
    EXPECT_EQ(log.Count(L"Video SetFormat 2..."), 1u);
    EXPECT_TRUE(g_statuses.empty());
    EXPECT_EQ(Current(0), (Listed{"YUY2", 640, 480, 15}));
    EXPECT_EQ(GraphState(), State_Stopped);
    EXPECT_TRUE(Connected(DefaultCamera().pCameraCapturePin.Get())); // rebuilt, ready to run

    ASSERT_EQ(StartPreview(), 0);
    EXPECT_EQ(GraphState(), State_Running);
    EXPECT_TRUE(TakesAStill());
    EXPECT_EQ(Current(0), (Listed{"YUY2", 640, 480, 15}));
}

TEST_F(Stream, APausedGraphIsStoppedBeforeItComesApart)
{
    OpenCamera();
    ComPtr<IMediaControl> control;
    ASSERT_EQ(DefaultCamera().pGraph.As(&control), S_OK);
    control->Pause();
    ASSERT_EQ(GraphState(), State_Paused);
    const ImageProperty wanted = Record("UYVY", 640, 480, 30);
    EXPECT_EQ(SetImageProperty(0, &wanted), -1); // not running before: not started after
    EXPECT_EQ(Current(0), (Listed{"UYVY", 640, 480, 30}));
    EXPECT_EQ(GraphState(), State_Stopped);
    EXPECT_TRUE(Connected(DefaultCamera().pCameraCapturePin.Get()));
    EXPECT_TRUE(g_statuses.empty());
}

TEST_F(Stream, AFormatThatCannotBeSetLeavesThePreviewStoppedAndTheGraphDown)
{
    struct Case {
        const char *what;
        ImageProperty record;
        bool refuse;
    };
    const Case cases[] = {
        {"a size the camera does not have", Record("MJPG", 800, 600, 30), false},
        {"the camera refuses every format", Record("MJPG", 640, 480, 30), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_statuses.clear();
        const VcamDevice camera = OpenCamera();
        VcamRefuseSetFormat(camera.id, VCAM_PIN_CAPTURE, c.refuse ? 1 : 0);
        Preview(camera);
        EXPECT_EQ(SetImageProperty(0, &c.record), -1);
        EXPECT_EQ(g_statuses, (std::vector<int32_t>{3, 4}));
        EXPECT_EQ(FiltersInGraph(), 1u); // the capture filter alone
        EXPECT_FALSE(DefaultCamera().pCameraCapturePin);
        EXPECT_EQ(GetImageProperty(0, nullptr), 0); // no capture pin to ask for rates
        EXPECT_EQ(Current(0), (Listed{"", 640, 480, 30}));

        // A later selection that succeeds builds the graph again (stopped, so -1).
        VcamRefuseSetFormat(camera.id, VCAM_PIN_CAPTURE, 0);
        const ImageProperty good = Record("MJPG", 1280, 720, 29);
        EXPECT_EQ(SetImageProperty(0, &good), -1);
        EXPECT_EQ(Current(0), (Listed{"MJPG", 1280, 720, 29}));
        EXPECT_EQ(GetImageProperty(0, nullptr), 19);
        EXPECT_EQ(StartPreview(), 0);
        EXPECT_EQ(DeinitializeDevice(), 0);
    }
}

namespace {
HRESULT NoSmartTee(REFCLSID clsid, DWORD context, REFIID iid, void **object)
{
    if (IsEqualCLSID(clsid, CLSID_SmartTee))
        return REGDB_E_CLASSNOTREG;
    return kSystemGraphPlatform.createInstance(clsid, context, iid, object);
}
} // namespace

TEST_F(Stream, ARebuildThatFailsLeavesThePreviewStopped)
{
    const VcamDevice camera = OpenCamera();
    Preview(camera);
    g_graphPlatform.createInstance = NoSmartTee;
    LogCapture log;
    const ImageProperty wanted = Record("YUY2", 640, 480, 30);
    EXPECT_EQ(SetImageProperty(0, &wanted), -1);
    EXPECT_TRUE(log.Contains(L"BuildPreviewGraph::ReInitilizeFilter failed...\r\n"));
    EXPECT_EQ(g_statuses, (std::vector<int32_t>{3, 4})); // stopped, never started again
    EXPECT_EQ(GraphState(), State_Stopped);
    EXPECT_FALSE(Connected(DefaultCamera().pCameraCapturePin.Get()));
    EXPECT_EQ(VcamStreamingThreads(camera.path.c_str(), VCAM_PIN_CAPTURE), 0)
        << "the capture pin streams again";
    EXPECT_EQ(Current(0), (Listed{"YUY2", 640, 480, 30})); // the pin took the format

    // With the Smart Tee back, the next selection builds the graph again.
    g_graphPlatform = kSystemGraphPlatform;
    EXPECT_EQ(SetImageProperty(0, &wanted), -1); // stopped before: not started after
    EXPECT_EQ(StartPreview(), 0);
    EXPECT_TRUE(TakesAStill());
}

TEST_F(Stream, TwoTriggersGiveTwoJpegStills)
{
    const VcamDevice camera = OpenCamera();
    Preview(camera);
    for (size_t n = 1; n <= 2; ++n) {
        EXPECT_EQ(CaptureStillFrame(), 0);
        ASSERT_TRUE(PumpUntil([&] { return stills::Count() >= n; })) << "still " << n;
        EXPECT_TRUE(IsJpeg(stills::At(n - 1))) << "still " << n;
    }
    // The virtual camera counts a still once its delivery has returned, after the host's callback.
    EXPECT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_STILL) >= 2; }));
    EXPECT_EQ(camera.FramesDelivered(VCAM_PIN_STILL), 2);
    EXPECT_EQ(stills::Count(), 2u);
}

TEST_F(Stream, AStillInTheSelectedStillFormat)
{
    const VcamDevice camera = OpenCamera();
    Preview(camera);
    const ImageProperty wanted = Record("YUY2", 640, 480, 15);
    ASSERT_EQ(SetImageProperty(1, &wanted), 0);
    EXPECT_EQ(Current(1), (Listed{"YUY2", 640, 480, 15}));
    EXPECT_EQ(CaptureStillFrame(), 0);
    ASSERT_TRUE(PumpUntil([&] { return stills::Count() >= 1; }));
    EXPECT_EQ(stills::At(0).size(), 640u * 480u * 2u);
    // The rebuilt graph takes stills again and again.
    EXPECT_EQ(CaptureStillFrame(), 0);
    EXPECT_TRUE(PumpUntil([&] { return stills::Count() >= 2; }));
}

TEST_F(Stream, ARefusedTriggerIsLoggedAndAnsweredWithZero)
{
    const VcamDevice camera = OpenCamera();
    Preview(camera);
    VcamRefuseTrigger(camera.id, 1);
    LogCapture log;
    EXPECT_EQ(CaptureStillFrame(), 0);
    EXPECT_TRUE(log.Contains(L"Error CaptureStillFrame....0x80004005 "));
    EXPECT_EQ(camera.FramesDelivered(VCAM_PIN_STILL), 0);
    VcamRefuseTrigger(camera.id, 0);
}

TEST_F(Stream, ACameraWithoutAStillPinHasNoStillFormatsOrStills)
{
    const VcamDevice camera = OpenCamera(VCAM_MODEL_NO_STILL_PIN);
    Preview(camera);
    EXPECT_EQ(CaptureStillFrame(), -1);
    // The graph streams on meanwhile: a still, had one been taken, would have come by now.
    const LONG frames = camera.FramesDelivered(VCAM_PIN_CAPTURE);
    ASSERT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) >= frames + 5; }));
    EXPECT_EQ(stills::Count(), 0u); // no frame callback ever
    EXPECT_EQ(List(1), std::vector<Listed>{});
    ImageProperty record = Blank();
    EXPECT_EQ(GetCurrentImageProperty(1, &record), -1);

    LogCapture log;
    const ImageProperty wanted = Record("MJPG", 1280, 720, 15);
    EXPECT_EQ(SetImageProperty(1, &wanted), -1);
    EXPECT_TRUE(log.Contains(L"SetResolution...g_pSSC == NULL..."));
    EXPECT_EQ(FiltersInGraph(), 1u); // taken down before the pin was looked at
}

TEST_F(Stream, StandardControlsRoundTripThroughTheCamera)
{
    OpenCamera();
    CameraControlInfo info = {};
    // Brightness: manual only.
    ASSERT_EQ(SetCameraControlProperty(0, 10, 0), 0);
    ASSERT_EQ(GetCameraControlProperty(0, &info), 0);
    EXPECT_EQ(info.maximum, 64);
    EXPECT_EQ(info.minimum, -64);
    EXPECT_EQ(info.defaultValue, 0);
    EXPECT_EQ(info.currentValue, 10);
    EXPECT_EQ(info.step, 1);
    EXPECT_EQ(info.autoSupported, 0);
    EXPECT_EQ(info.autoEnabled, 0);

    // White balance: automatic at power-up, set to manual.
    ASSERT_EQ(GetCameraControlProperty(7, &info), 0);
    EXPECT_EQ(info.autoSupported, 1);
    EXPECT_EQ(info.autoEnabled, 1);
    ASSERT_EQ(SetCameraControlProperty(7, 5000, 0), 0);
    ASSERT_EQ(GetCameraControlProperty(7, &info), 0);
    EXPECT_EQ(info.currentValue, 5000);
    EXPECT_EQ(info.autoEnabled, 0);

    // Exposure on the camera terminal, back to automatic; power-line frequency is id 13.
    ASSERT_EQ(SetCameraControlProperty(18, -5, 1), 0);
    ASSERT_EQ(GetCameraControlProperty(18, &info), 0);
    EXPECT_EQ(info.minimum, -11);
    EXPECT_EQ(info.autoEnabled, 1);
    ASSERT_EQ(GetCameraControlProperty(13, &info), 0);
    EXPECT_EQ(info.maximum, 2);
    EXPECT_EQ(info.defaultValue, 1);
    ASSERT_EQ(GetCameraControlProperty(17, &info), 0);
    EXPECT_EQ(info.minimum, 100);
}

TEST_F(Stream, ControlsTheCameraLacksOrRefuses)
{
    OpenCamera();
    LogCapture log;
    CameraControlInfo info = {};
    // 10 reaches the camera terminal as -4, which it does not have; roll (16) it lacks too.
    for (int32_t id : {10, 16}) {
        EXPECT_EQ(GetCameraControlProperty(id, &info), -1) << id;
        EXPECT_EQ(SetCameraControlProperty(id, 0, 0), -1) << id;
    }
    EXPECT_TRUE(log.Contains(L"GetCameraControlProperty GetRange 0x"));
    EXPECT_TRUE(log.Contains(L"GetCameraControlProperty Get 0x"));
    EXPECT_TRUE(log.Contains(L"SetCameraControlProperty Set 0x"));
    // Out of range, and automatic mode on a manual-only control.
    EXPECT_EQ(SetCameraControlProperty(0, 65, 0), -1);
    EXPECT_EQ(SetCameraControlProperty(1, 40, 1), -1);
}

TEST_F(Stream, TheAverageFrameRateReadsZeroUnderWine)
{
    EXPECT_EQ(GetAverageFrameRate(), 0.0);
    const VcamDevice camera = OpenCamera();
    Preview(camera);
    // Wine's Enhanced Video Renderer filter offers no IQualProp.
    EXPECT_EQ(GetAverageFrameRate(), 0.0);
}

TEST_F(Stream, AfterTheCloseEveryStreamExportRefuses)
{
    OpenCamera();
    ASSERT_EQ(DeinitializeDevice(), 0);
    ImageProperty record = Record("MJPG", 640, 480, 30);
    CameraControlInfo info = {};
    EXPECT_EQ(GetImageProperty(0, nullptr), -2);
    EXPECT_EQ(SetImageProperty(0, &record), -2);
    EXPECT_EQ(GetCurrentImageProperty(0, &record), -1);
    EXPECT_EQ(GetCameraControlProperty(0, &info), -2);
    EXPECT_EQ(SetCameraControlProperty(0, 0, 0), -2);
    EXPECT_EQ(CaptureStillFrame(), -2);
    EXPECT_EQ(GetAverageFrameRate(), 0.0);
}
