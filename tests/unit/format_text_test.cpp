/*
 * Checks the conversions between DirectShow media types and the values a host sees: frame
 * intervals and rates, subtypes and four-letter texts, and the image record filled from them. The
 * pure conversions run through tables of inputs and expected results, and a failing row prints its
 * input. Tests that need a media type get it from NewMediaType with a MediaTypeTracker and hand it
 * to DeleteMediaType, and the record test then expects the tracker's count back at zero.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "format_text.h"
#include "stream_fixture.h"
#include "video_capabilities.h"

// The rate is 10000000 divided by the interval with the fraction dropped: 10000000 / 333667 is
// about 29.97 and gives 29, and an interval of 10000001 is already too long for one whole frame,
// so it gives 0.
TEST(FrameRateFromInterval, WholeFramesPerSecondTruncated)
{
    struct Case {
        LONGLONG interval;
        int32_t rate;
    };
    const Case cases[] = {
        {333333, 30}, {333667, 29}, // 29.97 is reported as 29
        {666666, 15}, {2000000, 5}, {10000000, 1}, {10000001, 0}, {1, 10000000},
        {0, 0},                     // no rate: 0, and no division fault
        {-333333, -30},             // truncated toward zero
        {LLONG_MIN, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FrameRateFromInterval(c.interval), c.rate) << c.interval;
}

// The same division the other way: 10000000 / 29 is 344827.58 and gives 344827. A rate of 0 has no
// interval and yields an empty optional, while INT_MIN does have one, truncated to 0.
TEST(IntervalFromFrameRate, IntervalIn100NanosecondUnits)
{
    struct Case {
        int32_t rate;
        REFERENCE_TIME interval;
    };
    const Case cases[] = {{30, 333333}, {15, 666666}, {29, 344827}, {5, 2000000},
                          {1, 10000000}, {-30, -333333}, {INT_MIN, 0}};
    for (const Case &c : cases) {
        const auto interval = IntervalFromFrameRate(c.rate);
        // Fatal, because the next line dereferences the optional.
        ASSERT_TRUE(interval.has_value()) << c.rate;
        EXPECT_EQ(*interval, c.interval) << c.rate;
    }
    EXPECT_FALSE(IntervalFromFrameRate(0).has_value());
}

TEST(SubtypeForText, OnlyTheExactFourLettersNameASubtype)
{
    // These compare addresses, so the result must point at the named GUID itself; an equal copy
    // elsewhere would fail.
    EXPECT_EQ(SubtypeForText("MJPG"), &MEDIASUBTYPE_MJPG);
    EXPECT_EQ(SubtypeForText("YUY2"), &MEDIASUBTYPE_YUY2);
    EXPECT_EQ(SubtypeForText("UYVY"), &MEDIASUBTYPE_UYVY);
    for (const char *other : {"mjpg", "MJP", "MJPGX", "", "RGB3", " YUY2"})
        EXPECT_EQ(SubtypeForText(other), nullptr) << other;
    // A host field with no NUL in its first bytes is not read past them.
    const char unterminated[8] = {'M', 'J', 'P', 'G', 'M', 'J', 'P', 'G'};
    // The fifth byte is 'M' where a match needs the terminator, so four right letters in front are
    // not enough.
    EXPECT_EQ(SubtypeForText(unterminated), nullptr);
}

TEST(TextForSubtype, TheThreeCameraSubtypesHaveTextsAndLogLines)
{
    struct Case {
        const GUID *subtype;
        const char *text;
        const wchar_t *logLine;
    };
    const Case cases[] = {
        {&MEDIASUBTYPE_YUY2, "YUY2", L"MEDIASUBTYPE_YUY2 \r\n"},
        {&MEDIASUBTYPE_MJPG, "MJPG", L"MEDIASUBTYPE_MJPG \r\n"},
        {&MEDIASUBTYPE_UYVY, "UYVY", L"MEDIASUB_UYVY \r\n"},
    };
    for (const Case &c : cases) {
        const SubtypeText *row = TextForSubtype(*c.subtype);
        // A null row must end the test here, before its fields are read.
        ASSERT_NE(row, nullptr) << c.text;
        EXPECT_STREQ(row->text, c.text);
        EXPECT_STREQ(row->currentLogLine, c.logLine);
    }
    for (const GUID *other : {&MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_NV12, &GUID_NULL})
        EXPECT_EQ(TextForSubtype(*other), nullptr);
}

TEST(FillImageProperty, WritesFiveFormatBytesAndLeavesTheRest)
{
    MediaTypeTracker tracker;
    struct Case {
        FakeFormat format;
        const char *text; // null: the format field keeps the host's bytes
        int32_t rate;
    };
    const Case cases[] = {
        {{MEDIASUBTYPE_MJPG, 1280, 720, 333667}, "MJPG", 29},
        {{MEDIASUBTYPE_UYVY, 320, -240, 666666}, "UYVY", 15}, // height keeps its sign
        {{MEDIASUBTYPE_RGB32, 640, 480, 0}, nullptr, 0},
    };
    for (const Case &c : cases) {
        AM_MEDIA_TYPE *type = NewMediaType(c.format, &tracker);
        // A known starting pattern lets the checks tell bytes that were written from bytes that
        // were left alone.
        ImageProperty record = UntouchedRecord();
        FillImageProperty(record, *type, *VideoInfoOf(*type), c.format.interval);
        DeleteMediaType(type);

        const ImageProperty untouched = UntouchedRecord();
        if (c.text != nullptr) {
            // Five bytes are the four letters and the terminating NUL; the last three of the eight
            // must still hold the pattern.
            EXPECT_EQ(std::memcmp(record.format, c.text, 5), 0);
            EXPECT_EQ(std::memcmp(record.format + 5, untouched.format + 5, 3), 0);
        } else {
            EXPECT_EQ(std::memcmp(record.format, untouched.format, 8), 0);
        }
        EXPECT_EQ(record.width, c.format.width);
        EXPECT_EQ(record.height, c.format.height);
        EXPECT_EQ(record.frameRate, c.rate);
    }
    EXPECT_EQ(tracker.refs, 0);
}

TEST(VideoInfoOf, OnlyAWholeVideoInfoHeaderIsRead)
{
    MediaTypeTracker tracker;
    AM_MEDIA_TYPE *type = NewMediaType({MEDIASUBTYPE_YUY2, 640, 480, 333333}, &tracker);
    EXPECT_NE(VideoInfoOf(*type), nullptr);
    // One byte short is enough for a refusal, although the block itself still has its full size.
    type->cbFormat = sizeof(VIDEOINFOHEADER) - 1;
    EXPECT_EQ(VideoInfoOf(*type), nullptr);
    // The size is put back so that the format type alone causes the next refusal.
    type->cbFormat = sizeof(VIDEOINFOHEADER);
    type->formattype = FORMAT_VideoInfo2;
    EXPECT_EQ(VideoInfoOf(*type), nullptr);
    DeleteMediaType(type);

    AM_MEDIA_TYPE empty = {};
    // Type and size are both right here, which leaves the null pbFormat as the only reason to
    // refuse.
    empty.formattype = FORMAT_VideoInfo;
    empty.cbFormat = sizeof(VIDEOINFOHEADER);
    EXPECT_EQ(VideoInfoOf(empty), nullptr);
}
