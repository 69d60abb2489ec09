// What real cameras do that the library must cope with, as a host sees it through the loaded
// library: formats offered as FORMAT_VideoInfo2 beside FORMAT_VideoInfo, MJPG stills without
// Huffman tables, and a sensor that takes a while to deliver its first frame.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_window.h"
#include "image_property_record.h"
#include "still_recorder.h"
#include "uvccam_dll.h"
#include "vcam_fixture.h"

namespace {

std::vector<int32_t> g_statuses;
void __cdecl RecordStatus(int32_t *status) { g_statuses.push_back(*status); }

std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

LONGLONG MsSince(LONGLONG startTicks)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (now.QuadPart - startTicks) * 1000 / frequency.QuadPart;
}

LONGLONG NowTicks()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// A record as a host prepares it before a filling call: every byte 0xCD.
ImageProperty Blank()
{
    ImageProperty record;
    std::memset(&record, 0xCD, sizeof(record));
    return record;
}

bool IsBlank(const ImageProperty &record)
{
    const ImageProperty blank = Blank();
    return std::memcmp(&record, &blank, sizeof(blank)) == 0;
}

struct Listed {
    std::string format;
    int32_t width, height, rate;
    bool operator==(const Listed &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Listed &l)
{
    return out << "{" << l.format << " " << l.width << "x" << l.height << " @" << l.rate << "}";
}

Listed Read(const ImageProperty &record)
{
    return {std::string(record.format, strnlen(record.format, 5)), record.width, record.height,
            record.frameRate};
}

// The markers of a JPEG up to its scan, in order.
std::vector<unsigned char> MarkersOf(const std::vector<unsigned char> &jpeg)
{
    std::vector<unsigned char> markers;
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return markers;
    markers.push_back(0xD8);
    for (size_t i = 2; i + 4 <= jpeg.size() && jpeg[i] == 0xFF;) {
        markers.push_back(jpeg[i + 1]);
        if (jpeg[i + 1] == 0xC0 && i + 9 <= jpeg.size())
            markers.insert(markers.end(), jpeg.begin() + i + 5, jpeg.begin() + i + 9);
        if (jpeg[i + 1] == 0xDA)
            break;
        i += 2 + ((static_cast<size_t>(jpeg[i + 2]) << 8) | jpeg[i + 3]);
    }
    return markers;
}

class CameraOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_statuses.clear();
        stills::Clear();
        ASSERT_EQ(UVCCAM_FN(dll, InitializeDShow)(window.Handle(), RecordStatus, stills::Record), 0);
    }
    void TearDown() override { UVCCAM_FN(dll, DeinitializeDevice)(); }

    // A camera of this process with these options.
    VcamDevice Add(const VcamCameraOptions &options)
    {
        wchar_t path[512] = {};
        const int id = VcamAddCamera(&options, path, 512);
        EXPECT_GE(id, 0);
        return {id, path};
    }
    static VcamCameraOptions Options()
    {
        VcamCameraOptions options;
        VcamDefaultCameraOptions(&options);
        return options;
    }
    int32_t Open(const VcamDevice &camera)
    {
        return UVCCAM_FN(dll, InitializeDevice)(Narrow(camera.path).c_str());
    }
    // What a counting call answers and a filling call of that many records writes; the records
    // after the written ones must stay as the host left them.
    struct Listing {
        int32_t counted = 0;
        std::vector<Listed> written;
        bool restBlank = true;
    };
    Listing List(int32_t stillPin)
    {
        Listing listing;
        listing.counted = UVCCAM_FN(dll, GetImageProperty)(stillPin, nullptr);
        if (listing.counted <= 0)
            return listing;
        std::vector<ImageProperty> records(static_cast<size_t>(listing.counted) + 1, Blank());
        EXPECT_EQ(UVCCAM_FN(dll, GetImageProperty)(stillPin, records.data()), 0);
        size_t i = 0;
        for (; i < records.size() && !IsBlank(records[i]); ++i)
            listing.written.push_back(Read(records[i]));
        for (; i < records.size(); ++i)
            listing.restBlank = listing.restBlank && IsBlank(records[i]);
        return listing;
    }
    Listed Current(int32_t stillPin)
    {
        ImageProperty record = Blank();
        EXPECT_EQ(UVCCAM_FN(dll, GetCurrentImageProperty)(stillPin, &record), 0);
        return Read(record);
    }

    UvccamDll dll;
    VcamDevices devices;
    HostWindow window{640, 480};
};

} // namespace

// The library reads FORMAT_VideoInfo capabilities only: a camera that offers every format a second
// time as FORMAT_VideoInfo2 lists, selects and reports exactly as one without. The still pin's
// count is the pin's whole capability count (both kinds), while filling writes the VideoInfo
// records alone: hosts supply room for the count and use the records written.
TEST_F(CameraOptions, ACameraThatAlsoOffersVideoInfo2TypesListsAndSelectsItsVideoInfoFormats)
{
    VcamCameraOptions plainOptions = Options();
    plainOptions.serial = L"PLAIN1";
    VcamCameraOptions bothOptions = Options();
    bothOptions.serial = L"BOTH1";
    bothOptions.videoInfo2 = 1;
    const VcamDevice plain = Add(plainOptions), both = Add(bothOptions);

    ASSERT_EQ(Open(plain), -1);
    const Listing plainVideo = List(0), plainStill = List(1);
    const Listed plainCurrent = Current(0);
    ASSERT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), 0);
    ASSERT_EQ(plainVideo.written.size(), 19u);
    ASSERT_EQ(plainStill.written.size(), 5u);

    ASSERT_EQ(Open(both), -1);
    const Listing video = List(0), still = List(1);
    EXPECT_EQ(video.counted, 19);
    EXPECT_EQ(video.written, plainVideo.written);
    EXPECT_TRUE(video.restBlank);
    EXPECT_EQ(still.counted, 10) << "the still pin counts all its capabilities";
    EXPECT_EQ(still.written, plainStill.written);
    EXPECT_TRUE(still.restBlank) << "written past the VideoInfo records";
    EXPECT_EQ(Current(0), plainCurrent);
    EXPECT_EQ(Current(1), (Listed{"MJPG", 1280, 720, 15}));

    // Selection takes the VideoInfo capability of the size, on both pins; the preview restarts
    // and a still comes in the selected format.
    ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
    const ImageProperty mjpg = Record("MJPG", 1280, 720, 29);
    EXPECT_EQ(UVCCAM_FN(dll, SetImageProperty)(0, &mjpg), 0);
    EXPECT_EQ(Current(0), (Listed{"MJPG", 1280, 720, 29}));
    const ImageProperty yuy2 = Record("YUY2", 640, 480, 15);
    EXPECT_EQ(UVCCAM_FN(dll, SetImageProperty)(1, &yuy2), 0);
    EXPECT_EQ(Current(1), (Listed{"YUY2", 640, 480, 15}));
    ASSERT_EQ(UVCCAM_FN(dll, CaptureStillFrame)(), 0);
    ASSERT_TRUE(PumpUntil([] { return stills::Count() >= 1; }));
    EXPECT_EQ(stills::At(0).size(), 640u * 480u * 2u);
    EXPECT_EQ(g_statuses, (std::vector<int32_t>{3, 4, 3, 4, 3}));
}

// Many cameras send MJPG without its Huffman tables (the decoder supplies the standard's): the
// host gets the still exactly as the camera sent it.
TEST_F(CameraOptions, AnMjpgStillWithoutHuffmanTablesReachesTheHostAsTheCameraSentIt)
{
    VcamCameraOptions options = Options();
    options.mjpgWithoutHuffmanTables = 1;
    const VcamDevice camera = Add(options);
    ASSERT_EQ(Open(camera), -1);
    ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
    ASSERT_EQ(UVCCAM_FN(dll, CaptureStillFrame)(), 0);
    ASSERT_TRUE(PumpUntil([] { return stills::Count() >= 1; }));
    // The camera counts the still once its delivery returned, after the library took its copy.
    ASSERT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_STILL) >= 1; }));
    const std::vector<unsigned char> got = stills::At(0);
    std::vector<unsigned char> sent(got.size() + 1);
    ASSERT_EQ(VcamCopyLastStill(camera.id, sent.data(), static_cast<int>(sent.size())),
              static_cast<int>(got.size()));
    sent.pop_back();
    EXPECT_TRUE(got == sent) << "the still changed on its way to the host";
    // SOI, JFIF, quantisation tables, a baseline frame of 1280x720, a restart interval, the scan:
    // no DHT segment, and the data ends with EOI.
    const std::vector<unsigned char> markers = {0xD8, 0xE0, 0xDB, 0xC0, 0x02, 0xD0,
                                                0x05, 0x00, 0xDD, 0xDA};
    EXPECT_EQ(MarkersOf(got), markers);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 2], 0xFF);
    EXPECT_EQ(got.back(), 0xD9);
}

// A sensor that takes 600 ms to start: StartPreview answers at once and the host hears status 3;
// the first frame follows the delay; a stop before it leaves nothing streaming.
TEST_F(CameraOptions, ASensorThatStartsSlowlyDeliversItsFirstFrameAfterItsDelay)
{
    VcamCameraOptions options = Options();
    options.startupDelayMs = 600;
    const VcamDevice camera = Add(options);
    ASSERT_EQ(Open(camera), -1);

    const LONGLONG started = NowTicks();
    ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
    EXPECT_EQ(g_statuses, std::vector<int32_t>{3});
    ASSERT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) >= 1; }));
    EXPECT_GE(MsSince(started), 600);

    // Stopped during the next start-up (a sensor that takes long enough for any machine): no
    // frame came, and none will.
    ASSERT_EQ(UVCCAM_FN(dll, StopPreview)(), 0);
    const LONG frames = camera.FramesDelivered(VCAM_PIN_CAPTURE);
    ASSERT_EQ(VcamSetStartupDelay(camera.id, 10000), 0);
    ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
    ASSERT_EQ(UVCCAM_FN(dll, StopPreview)(), 0);
    EXPECT_EQ(VcamStreamingThreads(camera.path.c_str(), VCAM_PIN_CAPTURE), 0);
    EXPECT_EQ(camera.FramesDelivered(VCAM_PIN_CAPTURE), frames);
    EXPECT_EQ(g_statuses, (std::vector<int32_t>{3, 4, 3, 4}));
    // And it starts again as before.
    ASSERT_EQ(VcamSetStartupDelay(camera.id, 600), 0);
    ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
    EXPECT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) > frames; }));
}
