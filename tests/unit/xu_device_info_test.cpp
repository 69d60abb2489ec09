// The firmware version and the unique identifier: requests and formats of their own.
#include <gtest/gtest.h>

#include <string>

#include "camera.h"
#include "log_capture.h"
#include "uvccam.h"
#include "xu_engine_fixture.h"

namespace {

using XuDeviceInfoTest = XuEngineTest;

// The two exports are run against the fake node, and the bytes sent, the decoded result and the
// log are checked. The firmware version takes a single GET, while the identifier takes two SET and
// GET pairs whose replies are joined into one text. Neither export may touch the caller's record
// on failure, so the failure tests fill it with known content, such as these -7 values or the word
// "untouched", and look for it afterwards.
const FirmwareVersion kUntouched = {-7, -7, -7, -7};

bool Same(const FirmwareVersion &a, const FirmwareVersion &b)
{
    return a.major == b.major && a.minor == b.minor && a.revision == b.revision &&
           a.build == b.build;
}

// The two replies the camera gives for its identifier.
void AnswerUniqueId(FakeKsNode &node)
{
    // The first reply carries the low half of the identifier in bytes 1 to 4. The second carries
    // the high half one place further on, in bytes 2 to 5.
    XuBytes first{};
    first[1] = 0x11;
    first[2] = 0x22;
    first[3] = 0x33;
    first[4] = 0x44;
    XuBytes second{};
    second[2] = 0xA0;
    second[3] = 0xB1;
    second[4] = 0x0C;
    second[5] = 0x0D;
    // The replies are used in order, so a test that repeats the read has to queue them again.
    node.queuedReplies = {first, second};
}

std::vector<BYTE> Previous(const BYTE (&previous)[32]) { return {previous, previous + 32}; }

} // namespace

TEST_F(XuDeviceInfoTest, TheFirmwareVersionIsOneGetIntoABufferOfItsOwn)
{
    XuBytes version{};
    const BYTE bytes[] = {1, 2, 0x01, 0x00, 0x00, 0x2A};
    std::copy(std::begin(bytes), std::end(bytes), version.begin() + 1);
    node.getReply = version;
    FirmwareVersion record = kUntouched;
    LogCapture log;

    ASSERT_EQ(GetFirmwareVersion(&record), UVCCAM_OK);

    EXPECT_TRUE(Same(record, FirmwareVersion{1, 2, 256, 42}));
    const std::vector<XuCall> calls = node.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].property.Property.Flags, 0x10000001u);
    EXPECT_EQ(calls[0].property.Property.Id, 1u);
    EXPECT_EQ(calls[0].property.NodeId, kNodeId);
    EXPECT_EQ(Bytes(calls[0].request), std::vector<BYTE>(32, 0));
    EXPECT_EQ(std::vector<BYTE>(DefaultCamera().xuBuffer, DefaultCamera().xuBuffer + 32), Previous(previous));
    const std::vector<std::wstring> expected = {
        L"GetFirmwareVersion ++...\r\n",
        L"\r\n",
        L"ReadFirmwareVersion ++...\r\n",
        L"\r\n",
        L"ReadFirmwareVersion:: Node ID = 5, Property ID = 1\n",
        L"\r\n",
        L"ReadFirmwareVersion Success!\n",
        L"\r\n",
        L"GetFirmwareVersion Succeess\r\n",
        L"\r\n",
    };
    EXPECT_EQ(log.Lines(), expected);
}

TEST_F(XuDeviceInfoTest, FirmwareVersionFailuresLeaveTheRecordAlone)
{
    struct Case {
        const char *name;
        bool open;
        bool channel;
        HRESULT result;
        int32_t code;
        std::vector<const wchar_t *> lines;
    };
    const Case cases[] = {
        {"no device", false, true, S_OK, UVCCAM_NO_DEVICE, {L"GetFirmwareVersion ++...\r\n"}},
        {"channel closed", true, false, S_OK, UVCCAM_FAILED,
         {L"ReadFirmwareVersion:: g_pKsControl is NULL\n", L"GetFirmwareVersion falied...\r\n"}},
        {"call failed", true, true, E_FAIL, UVCCAM_FAILED,
         {L"GetFirmwareVersion:: Unable to obtain firmware version, HRESULT = 0x80004005\n",
          L"GetFirmwareVersion falied...\r\n"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DefaultCamera().bDeviceOpen = c.open;
        if (c.channel)
            DefaultCamera().pKsControl = static_cast<IKsControl *>(&node);
        else
            DefaultCamera().pKsControl.Reset();
        node.results = {c.result};
        FirmwareVersion record = kUntouched;
        LogCapture log;

        EXPECT_EQ(GetFirmwareVersion(&record), c.code);

        EXPECT_TRUE(Same(record, kUntouched));
        for (const wchar_t *line : c.lines)
            EXPECT_EQ(log.Count(line), 1u) << std::wstring(line).c_str();
        EXPECT_FALSE(log.Contains(L"Succeess"));
    }
}

TEST_F(XuDeviceInfoTest, ANullFirmwareRecordIsRefusedEvenWithoutADevice)
{
    for (bool open : {true, false}) {
        DefaultCamera().bDeviceOpen = open;
        LogCapture log;
        EXPECT_EQ(GetFirmwareVersion(nullptr), UVCCAM_FAILED);
        EXPECT_EQ(log.Lines(), (std::vector<std::wstring>{L"GetFirmwareVersion ++...\r\n", L"\r\n",
                                                          L"GetFirmwareVersion null...\r\n", L"\r\n"}));
    }
    EXPECT_TRUE(node.Calls().empty());
}

TEST_F(XuDeviceInfoTest, AnExceptionInTheFirmwareReadIsTheExportsToCatch)
{
    node.throwOnCall = 0;
    FirmwareVersion record = kUntouched;
    LogCapture log;
    EXPECT_EQ(GetFirmwareVersion(&record), UVCCAM_FAILED);
    EXPECT_EQ(log.Count(L"Exception GetFirmwareVersion...\r\n"), 1u);
    // The exception jumps over the normal failure path, so that path's line, spelled as the
    // library logs it, must be missing.
    EXPECT_FALSE(log.Contains(L"falied"));
    EXPECT_TRUE(Same(record, kUntouched));
}

TEST_F(XuDeviceInfoTest, TheUniqueIdentifierIsTwoExchangesHighHalfFirst)
{
    AnswerUniqueId(node);
    wchar_t text[UVCCAM_UNIQUE_ID_BUFFER];
    // The filler makes a missing terminator visible, as the text would then run on into '#'
    // characters.
    std::fill(std::begin(text), std::end(text), L'#');
    LogCapture log;

    ASSERT_EQ(GetUniqueID(text), UVCCAM_OK);

    // The second reply comes first in the text: A0 B1 0C 0D, then 11 22 33 44. Each byte gives two
    // upper-case digits, so 0x0C keeps its leading zero.
    EXPECT_EQ(std::wstring(text), L"A0B10C0D11223344");
    EXPECT_EQ(log.Count(L"GetUniqueID is passed...\r\n"), 1u);
    const std::vector<XuCall> calls = node.Calls();
    ASSERT_EQ(calls.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i].property.Property.Id, 2u);
        // Calls 0 and 2 are the SETs, calls 1 and 3 the GETs that follow them.
        EXPECT_EQ(calls[i].property.Property.Flags, i % 2 == 0 ? 0x10000002u : 0x10000001u);
    }
    EXPECT_EQ(Bytes(calls[0].request), std::vector<BYTE>(32, 0));
    EXPECT_EQ(calls[1].request, calls[0].reply);
    XuBytes second = calls[1].reply; // the first reply with only byte 1 changed
    second[1] = 1;
    EXPECT_EQ(calls[2].request, second);
    EXPECT_EQ(calls[3].request, calls[2].reply);
}

TEST_F(XuDeviceInfoTest, AnyFailedExchangeLeavesTheIdentifierBufferAlone)
{
    // Each of the four calls fails in turn. With failing at 2, both calls of the first exchange
    // succeed and the second SET fails, so three calls are recorded. The text is still untouched
    // although half of the identifier had arrived, so nothing may be written before both halves
    // are in.
    for (size_t failing = 0; failing < 4; ++failing) {
        SCOPED_TRACE(failing);
        node.ClearCalls();
        AnswerUniqueId(node);
        node.results.assign(failing, S_OK);
        node.results.push_back(E_FAIL);
        wchar_t text[UVCCAM_UNIQUE_ID_BUFFER] = L"untouched";
        LogCapture log;

        EXPECT_EQ(GetUniqueID(text), UVCCAM_FAILED);

        EXPECT_EQ(std::wstring(text), L"untouched");
        EXPECT_EQ(node.Calls().size(), failing + 1);
        EXPECT_EQ(log.Count(L"Unable to obtain extension unit 80004005\n"), 1u);
        EXPECT_EQ(log.Count(L"GetUniqueID is failed...\r\n"), 1u);
    }
}

TEST_F(XuDeviceInfoTest, TheUniqueIdentifierWithoutBufferDeviceOrChannel)
{
    wchar_t text[UVCCAM_UNIQUE_ID_BUFFER] = L"untouched";
    DefaultCamera().bDeviceOpen = false;
    EXPECT_EQ(GetUniqueID(nullptr), UVCCAM_FAILED);
    EXPECT_EQ(GetUniqueID(text), UVCCAM_NO_DEVICE);
    EXPECT_TRUE(node.Calls().empty());

    DefaultCamera().bDeviceOpen = true;
    DefaultCamera().pKsControl.Reset();
    LogCapture log;
    EXPECT_EQ(GetUniqueID(text), UVCCAM_FAILED);
    EXPECT_EQ(log.Count(L"SetVideoControlTRV :: g_pKsControl is invalid 0\n"), 1u);
    EXPECT_EQ(log.Count(L"GetUniqueID is failed...\r\n"), 1u);
    EXPECT_EQ(std::wstring(text), L"untouched");
}

TEST_F(XuDeviceInfoTest, AnExceptionInTheIdentifierReadIsTheRoutinesToCatch)
{
    // Counted from 0, this is the SET of the second exchange, so the exception comes when the
    // first half has already been read.
    node.throwOnCall = 2;
    AnswerUniqueId(node);
    wchar_t text[UVCCAM_UNIQUE_ID_BUFFER] = L"untouched";
    LogCapture log;

    EXPECT_EQ(GetUniqueID(text), UVCCAM_FAILED);

    EXPECT_EQ(log.Count(L"Exception GetCameraUniqueID:...\r\n"), 1u);
    // The routine turns the exception into an ordinary failure, so the export logs its failed line
    // and its own handler stays silent.
    EXPECT_EQ(log.Count(L"GetUniqueID is failed...\r\n"), 1u);
    EXPECT_FALSE(log.Contains(L"Exception GetUniqueID"));
    EXPECT_EQ(std::wstring(text), L"untouched");
}
