// GetImageProperty on fake pins: counting against filling, record order and contents, the
// capabilities that are skipped, and every reference and media type given back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "camera.h"
#include "stream_fixture.h"
#include "uvccam.h"

namespace {

// Compares five bytes, the four letters and the terminating zero, so a name without its terminator
// does not match.
bool HasText(const ImageProperty &record, const char *text)
{
    return std::memcmp(record.format, text, 5) == 0;
}

// Runs GetImageProperty against scripted capabilities in its two modes: a null buffer asks for a
// count, and a real buffer is filled and answers 0. Buffers start as untouched records, so a test
// can tell which records and which bytes were written.
class ImagePropertyListing : public StreamOnFakes {
protected:
    // Three FORMAT_VideoInfo capabilities of the camera's kinds, one VIDEOINFOHEADER2 one that
    // is skipped, and one of a subtype the host cannot name.
    void CameraWithFiveVideoCapabilities()
    {
        OpenVideo();
        videoConfig.capabilities = {
            {MEDIASUBTYPE_MJPG, 1280, 720, 333333},
            {MEDIASUBTYPE_YUY2, 1920, 1080, 333333, FORMAT_VideoInfo2},
            {MEDIASUBTYPE_MJPG, 640, 480, 333333},
            {MEDIASUBTYPE_YUY2, 320, 240, 2000000},
            {MEDIASUBTYPE_RGB24, 160, 120, 333667},
        };
        // Matched to the capabilities by index. Entry 1 belongs to the skipped capability and adds
        // nothing, so the records come to 2 + 2 + 1 + 1 = 6.
        videoControl.lists = {{333333, 666666}, {333333}, {333333, 666666}, {2000000}, {333667}};
    }

    std::vector<ImageProperty> Fill(int32_t stillPin, size_t room)
    {
        // The export is given no buffer size. Asking for more room than the expected records lets
        // a test see a write past the last one.
        std::vector<ImageProperty> records(room, UntouchedRecord());
        EXPECT_EQ(GetImageProperty(stillPin, records.data()), 0);
        return records;
    }
};

} // namespace

TEST_F(ImagePropertyListing, VideoCountingAnswersExactlyWhatFillingWrites)
{
    CameraWithFiveVideoCapabilities();
    ASSERT_EQ(GetImageProperty(0, nullptr), 6);
    // Counting reads the same rate lists but does not log them; the four lines checked further
    // down all come from filling.
    EXPECT_EQ(log.Count(L"\r\t Get Frame rate list success \r\n"), 0u);

    const auto records = Fill(0, 7);
    struct Expected {
        const char *text; // null: the format bytes are the host's
        int32_t width, height, rate;
    };
    // One record for each rate of each usable capability, in capability order. The rate is
    // 10,000,000 divided by the interval in 100 ns units, cut to a whole number: 333333 gives 30,
    // 666666 gives 15, and 333667 gives 29 (from 29.97).
    const Expected expected[] = {
        {"MJPG", 1280, 720, 30}, {"MJPG", 1280, 720, 15}, {"MJPG", 640, 480, 30},
        {"MJPG", 640, 480, 15},  {"YUY2", 320, 240, 5},   {nullptr, 160, 120, 29},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected &e = expected[i];
        const ImageProperty &r = records[i];
        if (e.text != nullptr)
            EXPECT_TRUE(HasText(r, e.text)) << i;
        else
            EXPECT_EQ(std::memcmp(r.format, UntouchedRecord().format, 8), 0) << i;
        // Only five of the eight format bytes are written for a named subtype; the last three keep
        // what the caller had there.
        EXPECT_EQ(std::memcmp(r.format + 5, UntouchedRecord().format + 5, 3), 0) << i;
        EXPECT_EQ(r.width, e.width) << i;
        EXPECT_EQ(r.height, e.height) << i;
        EXPECT_EQ(r.frameRate, e.rate) << i;
    }
    EXPECT_TRUE(IsUntouched(records[6]));
    // One line per capability that had its list read, empty or not.
    EXPECT_EQ(log.Count(L"\r\t Get Frame rate list success \r\n"), 4u);
    EXPECT_TRUE(log.Contains(L"GetImageProperty Video iCount : 5,iSize : 128\r\n"));
}

TEST_F(ImagePropertyListing, FrameRateListsAreAskedForWithTheCapturePinIndexAndSize)
{
    CameraWithFiveVideoCapabilities();
    GetImageProperty(0, nullptr);
    ASSERT_EQ(videoControl.listCalls.size(), 4u); // not for the VIDEOINFOHEADER2 capability
    // The index is the capability's own position on the pin. Skipping entry 1 does not renumber
    // those after it, or the sizes would be paired with the wrong lists.
    const LONG indices[] = {0, 2, 3, 4};
    const SIZE sizes[] = {{1280, 720}, {640, 480}, {320, 240}, {160, 120}};
    for (size_t i = 0; i < 4; ++i) {
        const auto &call = videoControl.listCalls[i];
        EXPECT_EQ(call.pin, static_cast<IPin *>(&capturePin));
        EXPECT_EQ(call.index, indices[i]);
        EXPECT_EQ(call.dimensions.cx, sizes[i].cx);
        EXPECT_EQ(call.dimensions.cy, sizes[i].cy);
    }
}

TEST_F(ImagePropertyListing, ACapabilityWhoseRateListFailsYieldsNothing)
{
    CameraWithFiveVideoCapabilities();
    // An emptied list makes the fake fail for that index. Its two records drop out, so the count
    // goes from 6 to 4.
    videoControl.lists[2].clear(); // the 640x480 MJPG list fails
    EXPECT_EQ(GetImageProperty(0, nullptr), 4);
    const auto records = Fill(0, 5);
    // Later capabilities move up and leave no gap: 320x240 follows directly on the two 1280x720
    // records.
    EXPECT_EQ(records[2].width, 320);
    EXPECT_TRUE(IsUntouched(records[4]));
}

TEST_F(ImagePropertyListing, APinWhoseCountOrEntrySizeIsUnusableListsNothing)
{
    CameraWithFiveVideoCapabilities();
    // The usable entry size is 128, that of VIDEO_STREAM_CONFIG_CAPS. With 64 the count of 5 is
    // still logged, but no capability is looked at.
    videoConfig.capsSize = 64;
    EXPECT_EQ(GetImageProperty(0, nullptr), 0);
    const auto records = Fill(0, 1);
    EXPECT_TRUE(IsUntouched(records[0]));
    EXPECT_TRUE(log.Contains(L"GetImageProperty Video iCount : 5,iSize : 64\r\n"));
    EXPECT_TRUE(videoControl.listCalls.empty());

    log.Clear();
    videoConfig.capsSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    videoConfig.countResult = E_FAIL; // not an error of the call: the pin just lists nothing
    EXPECT_EQ(GetImageProperty(0, nullptr), 0);
    // After a failed count the log shows zeros, not the fake's five capabilities.
    EXPECT_TRUE(log.Contains(L"GetImageProperty Video iCount : 0,iSize : 0\r\n"));
}

TEST_F(ImagePropertyListing, WithoutACapturePinTheVideoPinListsNothing)
{
    CameraWithFiveVideoCapabilities();
    DefaultCamera().pCameraCapturePin.Reset(); // as after a selection that found no format
    // A missing capture pin gives an empty list and not an error, unlike a missing video
    // configuration, which answers -1.
    EXPECT_EQ(GetImageProperty(0, nullptr), 0);
    EXPECT_TRUE(videoControl.listCalls.empty());
}

TEST_F(ImagePropertyListing, ACaptureFilterWithoutVideoControlFailsBothPins)
{
    CameraWithFiveVideoCapabilities();
    DefaultCamera().pSSC = &stillConfig;
    // The camera filter then has nothing to answer IAMVideoControl with. The still pin fails too,
    // although its listing asks for no rate lists.
    camera.videoControl = nullptr;
    for (int32_t pin : {0, 1}) {
        log.Clear();
        EXPECT_EQ(GetImageProperty(pin, nullptr), -1) << pin;
        ImageProperty record = UntouchedRecord();
        EXPECT_EQ(GetImageProperty(pin, &record), -1) << pin;
        EXPECT_TRUE(IsUntouched(record));
        // One line from the counting call and one from the filling call.
        EXPECT_EQ(log.Lines(), (std::vector<std::wstring>{L"Error IID_IAMVideoControl....\r\n",
                                                          L"Error IID_IAMVideoControl....\r\n"}));
    }
}

TEST_F(ImagePropertyListing, StillCountingAnswersEveryCapabilityFillingOnlyVideoInfoOnes)
{
    OpenVideo();
    DefaultCamera().pSSC = &stillConfig;
    stillConfig.capabilities = {
        {MEDIASUBTYPE_MJPG, 1920, 1080, 666666, FORMAT_VideoInfo2},
        {MEDIASUBTYPE_MJPG, 1280, 720, 666666},
        {MEDIASUBTYPE_YUY2, 640, 480, 2000000, FORMAT_VideoInfo2},
        {MEDIASUBTYPE_YUY2, 640, 480, 333667},
    };
    // For the still pin the count is an upper bound: it includes the two VIDEOINFOHEADER2
    // capabilities that filling leaves out. A caller who sizes a buffer by it gets 4 records, of
    // which 2 are written.
    EXPECT_EQ(GetImageProperty(1, nullptr), 4);
    EXPECT_TRUE(log.Contains(L"GetImageProperty Still iCount : 4,iSize : 128"));

    const auto records = Fill(1, 4);
    // Written records are packed from the front: capabilities 1 and 3 land in records 0 and 1.
    EXPECT_TRUE(HasText(records[0], "MJPG"));
    EXPECT_EQ(records[0].width, 1280);
    EXPECT_EQ(records[0].height, 720);
    EXPECT_EQ(records[0].frameRate, 15); // the still format's own interval
    EXPECT_TRUE(HasText(records[1], "YUY2"));
    EXPECT_EQ(records[1].frameRate, 29);
    EXPECT_TRUE(IsUntouched(records[2]));
    EXPECT_TRUE(IsUntouched(records[3]));
    EXPECT_TRUE(videoControl.listCalls.empty()); // the still pin has no rate lists
}

TEST_F(ImagePropertyListing, AStillPinWithoutVideoInfoCapabilitiesCountsNothing)
{
    OpenVideo();
    DefaultCamera().pSSC = &stillConfig;
    // With no FORMAT_VideoInfo capability at all the count is 0, not the pin's total of 1.
    stillConfig.capabilities = {{MEDIASUBTYPE_MJPG, 1280, 720, 666666, FORMAT_VideoInfo2}};
    EXPECT_EQ(GetImageProperty(1, nullptr), 0);
}

TEST_F(ImagePropertyListing, StillPinFailuresAndAbsence)
{
    OpenVideo();
    // No still pin: nothing to list, and no failure.
    EXPECT_EQ(GetImageProperty(1, nullptr), 0);
    ImageProperty record = UntouchedRecord();
    EXPECT_EQ(GetImageProperty(1, &record), 0);
    EXPECT_TRUE(IsUntouched(record));

    DefaultCamera().pSSC = &stillConfig;
    stillConfig.countResult = E_FAIL;
    // A failed count is an error for the still pin, whereas the video pin answers 0 in the same
    // situation.
    EXPECT_EQ(GetImageProperty(1, nullptr), -1);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind(L"CGetResolutionsList Still:: GetNumberOfCapabilities STILL "
                             L"failed 0x80004005 ",
                             0),
              0u);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 4), L"....");
    EXPECT_EQ(lines[1], L"\r\n");
}

TEST_F(ImagePropertyListing, NeedsAnOpenDeviceAndAVideoConfiguration)
{
    CameraWithFiveVideoCapabilities();
    DefaultCamera().pSSC = &stillConfig;
    DefaultCamera().bDeviceOpen = false;
    ImageProperty record = UntouchedRecord();
    // With the device closed, -7 gets the same -2 as the pins 0 and 1, for counting and for
    // filling alike.
    for (int32_t pin : {0, 1, -7}) {
        EXPECT_EQ(GetImageProperty(pin, nullptr), -2);
        EXPECT_EQ(GetImageProperty(pin, &record), -2);
    }
    EXPECT_TRUE(IsUntouched(record));

    DefaultCamera().bDeviceOpen = true;
    DefaultCamera().pVSC.Reset();
    // The still configuration is set, but it does not stand in for the missing video one when pin
    // 0 is asked for.
    EXPECT_EQ(GetImageProperty(0, nullptr), -1);
}
