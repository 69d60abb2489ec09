// What the tool reads from the library's lines and says in words: the platform's code behind a
// failure (the exports answer bare codes), whether it means "not supported" or "in use by another
// application", and the failure line made of it.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "call_lines.h"
#include "errors.h"
#include "library_log.h"
#include "numbers.h"
#include "platform_errors.h"
#include "uvccam.h"

namespace {

struct CodeCase {
    std::vector<std::string> texts;
    std::optional<uint32_t> code;
};

void PrintTo(const CodeCase &c, std::ostream *os)
{
    for (const std::string &text : c.texts)
        *os << "'" << text << "' ";
}

class PlatformCode : public testing::TestWithParam<CodeCase> {
};

TEST_P(PlatformCode, IsTheLastFailingResultThatStandsAlone)
{
    EXPECT_EQ(cli::LastPlatformCode(GetParam().texts), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    LibraryLines, PlatformCode,
    testing::Values(
        // The library's own forms: "0x%x %d", bare "%x", "hr = %x,".
        CodeCase{{"GetCameraControlProperty GetRange 0x80070490 2"}, 0x80070490u},
        CodeCase{{"StartPreview: hr = 800705aa, Error = 0"}, 0x800705AAu},
        CodeCase{{"Unable to obtain extension unit 8007048f"}, 0x8007048Fu},
        CodeCase{{"BuildPreviewGraph::Rendering the Smart Tee Preview Pin failed 0x80040217 0"},
                 0x80040217u},
        CodeCase{{"GetFirmwareVersion:: Unable to obtain firmware version, HRESULT = 0x80004005"},
                 0x80004005u},
        // The last one of several lines is the call's latest failure.
        CodeCase{{"GetCameraControlProperty GetRange 0x80070490 2", "StartPreview ++",
                  "StartPreview: hr = 800705aa, Error = 0", "StopPreview Succeed ++"},
                 0x800705AAu},
        // Successes, short numbers and the digits of paths, instance ids and GUIDs are none.
        CodeCase{{"Error 0: Cannot run preview graph", "iCount ,  iSize. ... 9  128"},
                 std::nullopt},
        CodeCase{{"SetCameraControlProperty Set 0x00000001 0"}, std::nullopt},
        CodeCase{{"GetDevicePathForMoniker : devicepath = \\\\?\\usb#vid_2bd9&pid_0011&mi_00#7&"
                  "8a2b3c00&0&0000#{a5e8773d-8f56-11d0-a3b9-00a0c9223196}\\global "},
                 std::nullopt},
        CodeCase{{"value 1234567890abcdef80070490"}, std::nullopt}, CodeCase{{}, std::nullopt}));

// The capture as the tool has it in every command: lines of this thread since the mark, none of
// another thread's.
class CallLines : public testing::Test {
protected:
    void SetUp() override { cli::StartLogCapture("", "call lines test"); }
    void TearDown() override { cli::StopLogCapture(0); }
};

TEST_F(CallLines, AreThisThreadsLinesSinceTheMark)
{
    OutputDebugStringW(L"before the call 0x80004005\r\n");
    const cli::LibraryCall call;
    OutputDebugStringW(L"StartPreview ++\r\n");
    std::thread other([] { OutputDebugStringW(L"another thread 0x8007048f\r\n"); });
    other.join();
    OutputDebugStringW(L"StartPreview: hr = 800705aa, Error = 0\r\n");
    EXPECT_EQ(call.Texts(), (std::vector<std::string>{"StartPreview ++",
                                                      "StartPreview: hr = 800705aa, Error = 0"}));
    EXPECT_EQ(call.PlatformCode(), 0x800705AAu);
    EXPECT_TRUE(call.InUse());
}

// The failure line a command ends with, from the export's answer and the call's lines.
TEST_F(CallLines, MakeTheFailureLine)
{
    struct Case {
        const wchar_t *line; // what the library wrote during the call, or null
        int32_t code;
        std::string meaning;
        std::string expected;
        bool inUse;
    };
    const Case cases[] = {
        {nullptr, UVCCAM_FAILED, "", "SetContrast answered -1 (failed; --log shows why)", false},
        {nullptr, UVCCAM_NO_DEVICE, "", "SetContrast answered -2 (no camera open)", false},
        {L"Unable to obtain extension unit 8007048f\n", UVCCAM_FAILED, "",
         "SetContrast answered -1 (failed with 0x8007048f: the device is not connected; --log "
         "shows more)",
         false},
        {L"StartPreview: hr = 800705aa, Error = 0\r\n", UVCCAM_FAILED, "",
         "SetContrast answered -1 (the camera is in use by another application: 0x800705aa)", true},
        {L"StartPreview: hr = 800700aa, Error = 0\r\n", UVCCAM_FAILED,
         "the camera could not be opened",
         "SetContrast answered -1 (the camera is in use by another application: 0x800700aa)", true},
        {L"InitCapFilters Failed....\r\n", 0, "the camera could not be opened",
         "SetContrast answered 0 (the camera could not be opened)", false},
    };
    for (const Case &c : cases) {
        const cli::LibraryCall call;
        if (c.line != nullptr)
            OutputDebugStringW(c.line);
        try {
            cli::LibraryFailed("SetContrast", c.code, &call, c.meaning);
        } catch (const cli::Failure &failure) {
            EXPECT_EQ(std::string(failure.what()), c.expected);
            EXPECT_EQ(failure.inUse, c.inUse) << c.expected;
        }
    }
}

TEST_F(CallLines, TheMemoryKeepsTheLastLinesAndCountsTheRest)
{
    // More lines than the memory holds (32768), each with its number.
    const uint64_t start = cli::LogPosition();
    constexpr int kLines = 40000;
    for (int i = 0; i < kLines; ++i) {
        wchar_t text[32];
        swprintf(text, 32, L"line %d\r\n", i);
        OutputDebugStringW(text);
    }
    uint64_t lost = 0;
    const std::vector<cli::LogLine> kept = cli::LogLinesSince(start, 0, &lost);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.size() + lost, static_cast<size_t>(kLines));
    EXPECT_LE(kept.size(), 32768u);
    EXPECT_EQ(kept.back().text, "line 39999");
    EXPECT_EQ(kept.front().text, "line " + std::to_string(lost));
    for (size_t i = 1; i < kept.size(); ++i)
        ASSERT_EQ(kept[i].number, kept[i - 1].number + 1);
}

TEST(ValueLimits, SayWhyAValueDoesNotFit)
{
    struct Case {
        cli::ValueLimits limits;
        int64_t value;
        std::string problem;
    };
    const Case cases[] = {
        {{-64, 64, 1, true}, 64, ""},
        {{-64, 64, 1, true}, 100, "outside the camera's range -64 to 64"},
        {{-64, 64, 1, true}, -65, "outside the camera's range -64 to 64"},
        {{2800, 6500, 10, true},
         4605,
         "not on the camera's steps of 10 from 2800 (4600 and 4610 are)"},
        {{2800, 6500, 10, true}, 6500, ""},
        {{0, 7, 3, true}, 7, "not on the camera's steps of 3 from 0 (6 is)"},
        {{-36000, 36000, 3600, true}, -32400, ""},
        {{0, 255, 0, false}, 256, "outside the range of its values 0 to 255"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cli::LimitProblem(c.limits, c.value), c.problem) << c.value;
}

TEST(PlatformWords, NameTheCodesAToolMeets)
{
    EXPECT_EQ(cli::ErrorInWords(ERROR_PATH_NOT_FOUND), "error 3: the path was not found");
    EXPECT_EQ(cli::HresultInWords(0x80070490u),
              "0x80070490: the camera does not support this property");
    EXPECT_EQ(cli::HresultInWords(0x8007048Fu), "0x8007048f: the device is not connected");
    EXPECT_TRUE(cli::IsNotSupported(0x80070490u));
    EXPECT_FALSE(cli::IsNotSupported(0x80004005u));
    EXPECT_TRUE(cli::IsInUse(0x800705AAu));
    EXPECT_FALSE(cli::IsInUse(0x80070490u));
}

} // namespace
