// The options of a real camera that a test may give the virtual one: a sensor start-up delay, MJPG
// frames without Huffman tables, FORMAT_VideoInfo2 types beside the FORMAT_VideoInfo ones.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "capture_graph.h"
#include "test_output.h"
#include "vcam_test.h"

namespace {

using VcamOptions = VcamTest;

LONGLONG MsBetween(LONGLONG fromTicks, LONGLONG toTicks)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return (toTicks - fromTicks) * 1000 / frequency.QuadPart;
}

LONGLONG NowTicks()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// The markers of a JPEG up to its scan, in order.
std::vector<BYTE> MarkersOf(const std::vector<BYTE> &jpeg)
{
    std::vector<BYTE> markers;
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return markers;
    markers.push_back(0xD8);
    for (std::size_t i = 2; i + 4 <= jpeg.size() && jpeg[i] == 0xFF;) {
        markers.push_back(jpeg[i + 1]);
        if (jpeg[i + 1] == 0xDA)
            break;
        i += 2 + ((static_cast<std::size_t>(jpeg[i + 2]) << 8) | jpeg[i + 3]);
    }
    return markers;
}

// The JPEG without its DHT segments.
std::vector<BYTE> WithoutHuffmanTables(const std::vector<BYTE> &jpeg)
{
    std::vector<BYTE> rest(jpeg.begin(), jpeg.begin() + 2);
    std::size_t i = 2;
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] != 0xDA) {
        const std::size_t length = 2 + ((static_cast<std::size_t>(jpeg[i + 2]) << 8) | jpeg[i + 3]);
        if (jpeg[i + 1] != 0xC4)
            rest.insert(rest.end(), jpeg.begin() + i, jpeg.begin() + i + length);
        i += length;
    }
    rest.insert(rest.end(), jpeg.begin() + i, jpeg.end());
    return rest;
}

} // namespace

// The sensor starts with the stream: its first frame is stamped and arrives the delay after the
// graph runs. (Stream time 0 is when the graph's run starts, a little after Run returns.)
TEST_F(VcamOptions, TheFirstFrameOfAStreamComesTheStartUpDelayAfterItsStart)
{
    struct Case {
        const char *what;
        int optionMs;  // VcamCameraOptions::startupDelayMs
        int setMs;     // VcamSetStartupDelay before the stream starts; -1: not called
        LONGLONG delayMs;
    } cases[] = {
        {"the default", -1, -1, 150},
        {"none, for speed", 0, -1, 0},
        {"a slow sensor", 400, -1, 400},
        {"set for the streams that start later", 0, 300, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VcamCameraOptions options = FastCamera();
        options.startupDelayMs = c.optionMs;
        const VcamDevice camera = AddCamera(options);
        ASSERT_GE(camera.id, 0);
        if (c.setMs >= 0) {
            ASSERT_EQ(VcamSetStartupDelay(camera.id, c.setMs), 0);
        }
        CaptureGraph graph;
        ASSERT_EQ(graph.Build(camera.path, VCAM_PIN_CAPTURE), S_OK);
        const LONGLONG run = NowTicks();
        ASSERT_TRUE(SUCCEEDED(graph.Run()));
        ASSERT_TRUE(graph.WaitForSamples(1));
        const GrabbedSample first = graph.Samples().First();
        EXPECT_GE(MsBetween(run, first.arrivedTicks), c.delayMs);
        EXPECT_GE(first.start, c.delayMs * 10000);
        // Stamped when the sensor is up: at most a poll of the filter's state later.
        EXPECT_LT(first.start, (c.delayMs + 250) * 10000);
        graph.Release();
        VcamRemoveDevice(camera.id);
    }
    EXPECT_EQ(VcamSetStartupDelay(12345, 0), -1);
    VcamCameraOptions options = FastCamera();
    options.startupDelayMs = -2;
    EXPECT_EQ(AddCamera(options).id, -1);
}

// A camera that sends MJPG without Huffman tables sends what a camera with them sends, less its
// DHT segments, in frames and stills alike; the system's decoder takes such a frame with the
// standard's example tables (the CTest entry vcam_jpeg_files_decode).
TEST_F(VcamOptions, MjpgWithoutHuffmanTablesIsTheSamePictureLessItsTables)
{
    struct Sent {
        std::vector<BYTE> frame, still;
    };
    auto send = [&](bool huffmanTables) {
        Sent sent;
        // The same camera both times (model and serial), so its pictures carry the same mark.
        VcamCameraOptions options = FastCamera(VCAM_MODEL_SUPPORTED, L"HUFFMAN1");
        options.mjpgWithoutHuffmanTables = huffmanTables ? 0 : 1;
        const VcamDevice camera = AddCamera(options);
        EXPECT_GE(camera.id, 0);
        ComPtr<IBaseFilter> filter = BindDevice(camera.path);
        if (filter == nullptr)
            return sent;
        TaskMediaType mjpg;
        FindCapability(PinOf(filter.Get(), VCAM_PIN_CAPTURE).Get(), MEDIASUBTYPE_MJPG, 640,
                       FORMAT_VideoInfo, mjpg);
        CaptureGraph frames;
        EXPECT_EQ(frames.Build(filter.Get(), VCAM_PIN_CAPTURE, mjpg.Get()), S_OK);
        EXPECT_TRUE(SUCCEEDED(frames.Run()));
        EXPECT_TRUE(frames.WaitForSamples(1));
        sent.frame = frames.Samples().First().bytes;
        frames.Release();

        // The still pin's power-up format is MJPG 1280x720.
        CaptureGraph stills;
        EXPECT_EQ(stills.Build(filter.Get(), VCAM_PIN_STILL), S_OK);
        ComPtr<IAMVideoControl> trigger;
        EXPECT_EQ(filter.As(&trigger), S_OK);
        EXPECT_TRUE(SUCCEEDED(stills.Run()));
        EXPECT_EQ(trigger->SetMode(stills.Pin(), VideoControlFlag_Trigger), S_OK);
        EXPECT_TRUE(stills.WaitForSamples(1));
        sent.still = stills.Samples().First().bytes;
        stills.Release();
        filter.Reset();
        VcamRemoveDevice(camera.id);
        return sent;
    };
    const Sent with = send(true), without = send(false);
    for (const auto &[what, tabled, bare] : {std::tuple{"frame", with.frame, without.frame},
                                             std::tuple{"still", with.still, without.still}}) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(bare.empty());
        const std::vector<BYTE> tabledMarkers = {0xD8, 0xE0, 0xDB, 0xC0, 0xC4, 0xC4,
                                                 0xC4, 0xC4, 0xDD, 0xDA};
        const std::vector<BYTE> bareMarkers = {0xD8, 0xE0, 0xDB, 0xC0, 0xDD, 0xDA};
        EXPECT_EQ(MarkersOf(tabled), tabledMarkers);
        EXPECT_EQ(MarkersOf(bare), bareMarkers);
        EXPECT_TRUE(WithoutHuffmanTables(tabled) == bare) << "the pictures differ";
    }
    EXPECT_TRUE(WriteFileBytes(TestOutputPath(L"capture_frame_without_huffman_tables.jpg"),
                               without.frame.data(), without.frame.size()));
}

namespace {

const BITMAPINFOHEADER &BitmapOf(const AM_MEDIA_TYPE &type)
{
    if (type.formattype == FORMAT_VideoInfo2)
        return reinterpret_cast<const VIDEOINFOHEADER2 *>(type.pbFormat)->bmiHeader;
    return reinterpret_cast<const VIDEOINFOHEADER *>(type.pbFormat)->bmiHeader;
}

LONGLONG IntervalOf(const AM_MEDIA_TYPE &type)
{
    if (type.formattype == FORMAT_VideoInfo2)
        return reinterpret_cast<const VIDEOINFOHEADER2 *>(type.pbFormat)->AvgTimePerFrame;
    return reinterpret_cast<const VIDEOINFOHEADER *>(type.pbFormat)->AvgTimePerFrame;
}

} // namespace

// As the class driver lists a camera's formats: each one as FORMAT_VideoInfo, then the same as
// FORMAT_VideoInfo2, on both pins.
TEST_F(VcamOptions, VideoInfo2TypesFollowEachVideoInfoType)
{
    VcamCameraOptions options = FastCamera();
    options.videoInfo2 = 1;
    const VcamDevice camera = AddCamera(options);
    const VcamDevice plain = AddCamera(FastCamera());
    ComPtr<IBaseFilter> filter = BindDevice(camera.path);
    ComPtr<IBaseFilter> plainFilter = BindDevice(plain.path);
    ASSERT_NE(filter, nullptr);
    for (int pin : {VCAM_PIN_CAPTURE, VCAM_PIN_STILL}) {
        SCOPED_TRACE(pin == VCAM_PIN_CAPTURE ? "capture pin" : "still pin");
        ComPtr<IAMStreamConfig> config, plainConfig;
        ASSERT_EQ(PinOf(filter.Get(), pin).As(&config), S_OK);
        ASSERT_EQ(PinOf(plainFilter.Get(), pin).As(&plainConfig), S_OK);
        int count = 0, plainCount = 0, size = 0;
        ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
        ASSERT_EQ(plainConfig->GetNumberOfCapabilities(&plainCount, &size), S_OK);
        ASSERT_EQ(count, 2 * plainCount);
        for (int i = 0; i < plainCount; ++i) {
            TaskMediaType expected, info, info2;
            VIDEO_STREAM_CONFIG_CAPS expectedCaps{}, caps{}, caps2{};
            auto capsOf = [](IAMStreamConfig *from, int index, TaskMediaType &type,
                             VIDEO_STREAM_CONFIG_CAPS &into) {
                return from->GetStreamCaps(index, type.Put(), reinterpret_cast<BYTE *>(&into));
            };
            ASSERT_EQ(capsOf(plainConfig.Get(), i, expected, expectedCaps), S_OK);
            ASSERT_EQ(capsOf(config.Get(), 2 * i, info, caps), S_OK);
            ASSERT_EQ(capsOf(config.Get(), 2 * i + 1, info2, caps2), S_OK);
            EXPECT_EQ(info->formattype, FORMAT_VideoInfo) << i;
            EXPECT_EQ(info->cbFormat, expected->cbFormat) << i;
            EXPECT_EQ(std::memcmp(info->pbFormat, expected->pbFormat, expected->cbFormat), 0) << i;
            EXPECT_EQ(std::memcmp(&caps, &expectedCaps, sizeof(caps)), 0) << i;
            ASSERT_EQ(info2->formattype, FORMAT_VideoInfo2) << i;
            ASSERT_EQ(info2->cbFormat, sizeof(VIDEOINFOHEADER2)) << i;
            EXPECT_EQ(info2->subtype, expected->subtype) << i;
            EXPECT_EQ(info2->lSampleSize, expected->lSampleSize) << i;
            EXPECT_EQ(std::memcmp(&BitmapOf(*info2.Get()), &BitmapOf(*expected.Get()),
                                  sizeof(BITMAPINFOHEADER)),
                      0)
                << i;
            EXPECT_EQ(IntervalOf(*info2.Get()), IntervalOf(*expected.Get())) << i;
            const auto &header2 = *reinterpret_cast<const VIDEOINFOHEADER2 *>(info2->pbFormat);
            const BITMAPINFOHEADER &bmi = BitmapOf(*expected.Get());
            // Square pixels: the picture's aspect is its size's.
            EXPECT_EQ(header2.dwPictAspectRatioX * static_cast<DWORD>(bmi.biHeight),
                      header2.dwPictAspectRatioY * static_cast<DWORD>(bmi.biWidth))
                << i;
            EXPECT_EQ(caps2.guid, FORMAT_VideoInfo2) << i;
            caps2.guid = expectedCaps.guid;
            EXPECT_EQ(std::memcmp(&caps2, &expectedCaps, sizeof(caps)), 0) << i;
        }
        // The pin enumerates what it configures, the current format first.
        ComPtr<IEnumMediaTypes> types;
        ASSERT_EQ(PinOf(filter.Get(), pin)->EnumMediaTypes(&types), S_OK);
        int enumerated = 0, enumerated2 = 0;
        TaskMediaType type;
        while (types->Next(1, type.Put(), nullptr) == S_OK) {
            ++enumerated;
            enumerated2 += type->formattype == FORMAT_VideoInfo2;
        }
        EXPECT_EQ(enumerated, count);
        EXPECT_EQ(enumerated2, plainCount);
    }

    // A VideoInfo2 type is a format of its own: set, read back, connected and streamed.
    TaskMediaType yuy2;
    FindCapability(PinOf(filter.Get(), VCAM_PIN_CAPTURE).Get(), MEDIASUBTYPE_YUY2, 320,
                   FORMAT_VideoInfo2, yuy2);
    ASSERT_NE(yuy2.Get(), nullptr);
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(PinOf(filter.Get(), VCAM_PIN_CAPTURE).As(&config), S_OK);
    ASSERT_EQ(config->SetFormat(yuy2.Get()), S_OK);
    TaskMediaType current;
    ASSERT_EQ(config->GetFormat(current.Put()), S_OK);
    EXPECT_EQ(current->formattype, FORMAT_VideoInfo2);
    EXPECT_EQ(current->subtype, MEDIASUBTYPE_YUY2);
    CaptureGraph graph;
    ASSERT_EQ(graph.Build(filter.Get(), VCAM_PIN_CAPTURE), S_OK);
    EXPECT_EQ(ConnectedFormatType(graph.Pin()), FORMAT_VideoInfo2);
    ASSERT_TRUE(SUCCEEDED(graph.Run()));
    ASSERT_TRUE(graph.WaitForSamples(2));
    EXPECT_EQ(graph.Samples().Last().bytes.size(), 320u * 240u * 2u);
    graph.Release();

    // A camera without the option takes no VideoInfo2 type.
    ComPtr<IAMStreamConfig> plainConfig;
    ASSERT_EQ(PinOf(plainFilter.Get(), VCAM_PIN_CAPTURE).As(&plainConfig), S_OK);
    EXPECT_EQ(plainConfig->SetFormat(yuy2.Get()), VFW_E_INVALIDMEDIATYPE);
}
