// SetImageProperty's search and GetCurrentImageProperty on fake pins. No graph exists here, so
// every selection ends in a failed rebuild (-1); what matters is what reached SetFormat. The
// round trip with the graph rebuilt and the preview restarted is in the component tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "camera.h"
#include "image_property_record.h"
#include "stream_fixture.h"
#include "uvccam.h"

namespace {

// The compression code in an offered header shows which capability the header came from. The
// subtype cannot show that, since the selection overwrites it with the requested one.
constexpr DWORD kMjpg = MAKEFOURCC('M', 'J', 'P', 'G');
constexpr DWORD kYuy2 = MAKEFOURCC('Y', 'U', 'Y', '2');

class FormatSelection : public StreamOnFakes {
protected:
    void SetUp() override
    {
        StreamOnFakes::SetUp();
        DefaultCamera().pVSC = &videoConfig;
        // 640x480 three times: MJPG, a VIDEOINFOHEADER2 one (never offered), YUY2.
        videoConfig.capabilities = {
            {MEDIASUBTYPE_MJPG, 640, 480, 333333, FORMAT_VideoInfo, kMjpg},
            {MEDIASUBTYPE_YUY2, 640, 480, 333333, FORMAT_VideoInfo2, kYuy2},
            {MEDIASUBTYPE_YUY2, 640, 480, 333333, FORMAT_VideoInfo, kYuy2},
            {MEDIASUBTYPE_MJPG, 320, 240, 333333, FORMAT_VideoInfo, kMjpg},
        };
    }
    const std::vector<SetFormatCall> &Offered() const { return videoConfig.setFormatCalls; }
};

} // namespace

TEST_F(FormatSelection, TheRequestedSubtypeAndRateGoIntoTheFirstCapabilityOfThatSize)
{
    // A YUY2 640x480 capability exists at index 2, yet the search stops at index 0, the MJPG one,
    // because size alone decides the match.
    const ImageProperty wanted = Record("YUY2", 640, 480, 15);
    EXPECT_EQ(SetImageProperty(0, &wanted), -1); // no graph to rebuild here
    ASSERT_EQ(Offered().size(), 1u);
    EXPECT_TRUE(IsEqualGUID(Offered()[0].subtype, MEDIASUBTYPE_YUY2));
    // The header is the MJPG capability's: only the subtype and the interval change.
    EXPECT_EQ(Offered()[0].compression, kMjpg);
    // The interval counts 100 ns units: 10,000,000 / 15 = 666,666.67, cut to 666666.
    EXPECT_EQ(Offered()[0].interval, 666666);
    EXPECT_EQ(Offered()[0].width, 640);
    EXPECT_EQ(Offered()[0].height, 480);
    // The whole log, in order. The first line gives the capability count and the structure size,
    // 128 bytes; the second gives index 0, then height before width. "SetFormat 2" follows once
    // the pin has accepted the format.
    EXPECT_EQ(log.Lines(), (std::vector<std::wstring>{
                               L"Video Preview iCount ,  iSize. ... 4  128", L"\r\n",
                               L"Video iFormat pvi->bmiHeader. ...0 480  640", L"\r\n",
                               L"Video SetFormat 1...", L"\r\n", L"Video SetFormat 2...",
                               L"\r\n"}));
}

TEST_F(FormatSelection, ARefusedCapabilityPassesTheRequestToTheNextOfTheSameSize)
{
    // One answer for each SetFormat call, in order. Both matching capabilities refuse, so the
    // search runs to the end of the list.
    videoConfig.setFormatAnswers = {E_FAIL, S_FALSE}; // S_FALSE is a refusal too
    const ImageProperty wanted = Record("YUY2", 640, 480, 29);
    SetImageProperty(0, &wanted);
    // Three capabilities have this size, but the one at index 1 is a VIDEOINFOHEADER2 and is
    // skipped, so two offers are made, from index 0 and index 2.
    ASSERT_EQ(Offered().size(), 2u);
    EXPECT_EQ(Offered()[0].compression, kMjpg);
    EXPECT_EQ(Offered()[1].compression, kYuy2);
    for (const auto &call : Offered()) {
        EXPECT_TRUE(IsEqualGUID(call.subtype, MEDIASUBTYPE_YUY2));
        // 10,000,000 / 29 = 344,827.59, cut to 344827. The second offer gets the requested values
        // just as the first did.
        EXPECT_EQ(call.interval, 344827);
    }
    EXPECT_FALSE(log.Contains(L"Video SetFormat 2..."));
}

TEST_F(FormatSelection, AnUnknownTextKeepsEachCapabilitysOwnSubtype)
{
    videoConfig.setFormatAnswers = {E_FAIL};
    // Lower case is enough to make the text unknown: the match with "MJPG" is case-sensitive.
    const ImageProperty wanted = Record("mjpg", 640, 480, 30);
    SetImageProperty(0, &wanted);
    ASSERT_EQ(Offered().size(), 2u);
    EXPECT_TRUE(IsEqualGUID(Offered()[0].subtype, MEDIASUBTYPE_MJPG));
    EXPECT_TRUE(IsEqualGUID(Offered()[1].subtype, MEDIASUBTYPE_YUY2));
    // The rate still applies when the text is unknown: 10,000,000 / 30 = 333333.
    EXPECT_EQ(Offered()[1].interval, 333333);
}

TEST_F(FormatSelection, RequestsThatCanNeverMatchSetNothing)
{
    struct Case {
        const char *what;
        ImageProperty record;
    };
    const Case cases[] = {
        {"no capability of that size", Record("MJPG", 800, 600, 30)},
        {"width and height swapped", Record("MJPG", 480, 640, 30)},
        {"a rate without an interval", Record("MJPG", 640, 480, 0)},
    };
    for (const Case &c : cases) {
        // Drops the calls of the row before, so that a stray offer is reported under the row that
        // made it.
        videoConfig.setFormatCalls.clear();
        EXPECT_EQ(SetImageProperty(0, &c.record), -1) << c.what;
        EXPECT_TRUE(Offered().empty()) << c.what;
    }
}

TEST_F(FormatSelection, EveryRefusalEndsInMinusOne)
{
    videoConfig.setFormatAnswers = {E_FAIL, E_FAIL};
    const ImageProperty wanted = Record("MJPG", 640, 480, 30);
    EXPECT_EQ(SetImageProperty(0, &wanted), -1);
    EXPECT_EQ(Offered().size(), 2u);
    // The missing line tells this -1 from the one a failed rebuild gives after an accepted format.
    EXPECT_FALSE(log.Contains(L"Video SetFormat 2..."));
}

TEST_F(FormatSelection, AnUnusableCapabilityListFindsNothing)
{
    const ImageProperty wanted = Record("MJPG", 640, 480, 30);
    // A capability size other than that of VIDEO_STREAM_CONFIG_CAPS rules out the whole list,
    // though the count of 4 was read and logged.
    videoConfig.capsSize = 64;
    EXPECT_EQ(SetImageProperty(0, &wanted), -1);
    EXPECT_TRUE(log.Contains(L"Video Preview iCount ,  iSize. ... 4  64"));
    // The right size is put back first, so that the failing count alone causes the second -1.
    videoConfig.capsSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    videoConfig.countResult = E_FAIL;
    EXPECT_EQ(SetImageProperty(0, &wanted), -1);
    EXPECT_TRUE(Offered().empty());
}

TEST_F(FormatSelection, TheStillPinHasItsOwnConfigurationAndTexts)
{
    const ImageProperty wanted = Record("MJPG", 1280, 720, 15);
    EXPECT_EQ(SetImageProperty(1, &wanted), -1);
    EXPECT_TRUE(log.Contains(L"SetResolution...g_pSSC == NULL..."));

    DefaultCamera().pSSC = &stillConfig;
    stillConfig.capabilities = {{MEDIASUBTYPE_MJPG, 1280, 720, 666666, FORMAT_VideoInfo, kMjpg}};
    log.Clear();
    SetImageProperty(1, &wanted);
    ASSERT_EQ(stillConfig.setFormatCalls.size(), 1u);
    EXPECT_TRUE(Offered().empty());
    for (const wchar_t *line : {L"Still iCount ,  iSize. ... 1  128",
                                L"Still iFormat pvi->bmiHeader. ...0 720  1280",
                                L"Still SetFormat 1...", L"Still SetFormat 2..."})
        EXPECT_EQ(log.Count(line), 1u) << std::string(line, line + wcslen(line));
}

TEST_F(FormatSelection, ArgumentAndDeviceChecksComeInOrder)
{
    EXPECT_EQ(SetImageProperty(0, nullptr), -1);
    DefaultCamera().bDeviceOpen = false;
    EXPECT_EQ(SetImageProperty(0, nullptr), -1); // the record is checked first
    const ImageProperty wanted = Record("MJPG", 640, 480, 30);
    EXPECT_EQ(SetImageProperty(0, &wanted), -2);
    EXPECT_EQ(SetImageProperty(1, &wanted), -2);
    EXPECT_TRUE(Offered().empty());

    DefaultCamera().bDeviceOpen = true;
    DefaultCamera().pVSC.Reset();
    EXPECT_EQ(SetImageProperty(0, &wanted), -1);
    EXPECT_TRUE(log.Contains(L"SetImageProperty...g_pVSC == NULL..."));
}

namespace {

class CurrentFormat : public StreamOnFakes {
protected:
    void SetUp() override
    {
        StreamOnFakes::SetUp();
        DefaultCamera().pVSC = &videoConfig;
        DefaultCamera().pSSC = &stillConfig;
    }
};

} // namespace

TEST_F(CurrentFormat, ReportsSubtypeSizeAndWholeRate)
{
    struct Case {
        GUID subtype;
        const char *text; // null: the field keeps the host's bytes
        const wchar_t *line;
    };
    const Case cases[] = {
        {MEDIASUBTYPE_YUY2, "YUY2", L"MEDIASUBTYPE_YUY2 \r\n"},
        {MEDIASUBTYPE_MJPG, "MJPG", L"MEDIASUBTYPE_MJPG \r\n"},
        {MEDIASUBTYPE_UYVY, "UYVY", L"MEDIASUB_UYVY \r\n"},
        {MEDIASUBTYPE_RGB32, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        // 10,000,000 / 333667 = 29.97, which the record reports as 29: the rate is cut, not
        // rounded.
        videoConfig.current = {c.subtype, 1280, 720, 333667};
        log.Clear();
        ImageProperty record = UntouchedRecord();
        ASSERT_EQ(GetCurrentImageProperty(0, &record), 0);
        // Five bytes take in the terminator after the four letters. For a subtype without a text,
        // the eight bytes compared must be as they were before the call.
        if (c.text != nullptr)
            EXPECT_EQ(std::memcmp(record.format, c.text, 5), 0) << c.text;
        else
            EXPECT_EQ(std::memcmp(record.format, UntouchedRecord().format, 8), 0);
        EXPECT_EQ(record.width, 1280);
        EXPECT_EQ(record.height, 720);
        EXPECT_EQ(record.frameRate, 29);

        std::vector<std::wstring> lines = {
            L"GetCurrentImageProperty Video pvi . ... 1280  720  \r\n", L"\r\n"};
        // A subtype without a text adds no line; the size line is written all the same.
        if (c.line != nullptr)
            lines.insert(lines.end(), {c.line, L"\r\n"});
        EXPECT_EQ(log.Lines(), lines);
    }
}

TEST_F(CurrentFormat, TheStillPinLineCarriesHeightThenWidth)
{
    // 10,000,000 / 666666 is just above 15, so cutting it gives the whole rate of 15.
    stillConfig.current = {MEDIASUBTYPE_MJPG, 1920, 1080, 666666};
    ImageProperty record = UntouchedRecord();
    ASSERT_EQ(GetCurrentImageProperty(1, &record), 0);
    EXPECT_EQ(record.width, 1920);
    EXPECT_EQ(record.frameRate, 15);
    EXPECT_TRUE(log.Contains(L"GetCurrentImageProperty Still pvi . ... 1080  1920  \r\n"));
    // Reading the current format must not set one on either pin.
    EXPECT_TRUE(videoConfig.setFormatCalls.empty() && stillConfig.setFormatCalls.empty());
}

TEST_F(CurrentFormat, AnUnreadableFormatWritesNothing)
{
    struct Case {
        const char *what;
        int32_t pin;
        HRESULT getFormat;
        GUID formatType;
    };
    const Case cases[] = {
        {"GetFormat fails", 0, E_FAIL, FORMAT_VideoInfo},
        {"VIDEOINFOHEADER2", 0, S_OK, FORMAT_VideoInfo2},
        {"still GetFormat fails", 1, E_FAIL, FORMAT_VideoInfo},
    };
    for (const Case &c : cases) {
        FakeStreamConfig &config = c.pin == 0 ? videoConfig : stillConfig;
        // Each row breaks one thing. In the second, GetFormat succeeds and the format type alone
        // makes the read fail.
        config.getFormatResult = c.getFormat;
        config.current.formatType = c.formatType;
        ImageProperty record = UntouchedRecord();
        EXPECT_EQ(GetCurrentImageProperty(c.pin, &record), -1) << c.what;
        EXPECT_TRUE(IsUntouched(record)) << c.what;
        config.getFormatResult = S_OK;
        config.current.formatType = FORMAT_VideoInfo;
    }
}

TEST_F(CurrentFormat, NeedsARecordAndThePinsConfigurationButNoOpenDevice)
{
    EXPECT_EQ(GetCurrentImageProperty(0, nullptr), -1);
    ImageProperty record = UntouchedRecord();
    DefaultCamera().bDeviceOpen = false; // not tested: the configuration decides
    EXPECT_EQ(GetCurrentImageProperty(0, &record), 0);
    DefaultCamera().pVSC.Reset();
    DefaultCamera().pSSC.Reset();
    record = UntouchedRecord();
    EXPECT_EQ(GetCurrentImageProperty(0, &record), -1);
    EXPECT_EQ(GetCurrentImageProperty(1, &record), -1);
    EXPECT_TRUE(IsUntouched(record));
}
