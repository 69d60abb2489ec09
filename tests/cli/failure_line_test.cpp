// What the tool says of a library failure: the library's own record of it (the text and the
// platform's code GetLastFailureText and GetLastFailureCode give on the failing thread), the code
// in words, "not supported" and "in use by another application" told apart, and the one line a
// command ends with.
#include <gtest/gtest.h>

#include <windows.h>

#include "errors.h"
#include "library.h"
#include "numbers.h"
#include "platform_errors.h"
#include "uvccam.h"

namespace {

// The real library beside the test program (build/bin), for its texts and records.
class LibraryFailures : public testing::Test {
protected:
    static void SetUpTestSuite() { cli::LoadUvccam(); }
};

// The line made of an export's answer and the library's record of the call.
TEST_F(LibraryFailures, MakeTheFailureLine)
{
    struct Case {
        cli::LibraryFailure failure; // as the library recorded it
        int32_t code;
        std::string meaning;
        std::string expected;
        bool inUse;
    };
    const Case cases[] = {
        // No record: the library's text of the code, and for -1 where to look.
        {{"", 0}, UVCCAM_FAILED, "", "SetContrast answered -1 (failed; --log shows why)", false},
        {{"", 0}, UVCCAM_NO_DEVICE, "", "SetContrast answered -2 (no camera is open)", false},
        // The record's text without the export the line names, its code in words.
        {{"SetContrast: no camera is open", 0}, UVCCAM_NO_DEVICE, "",
         "SetContrast answered -2 (no camera is open)", false},
        {{"SetContrast: the vendor command could not be sent to the camera (0x8007048F)",
          0x8007048Fu},
         UVCCAM_FAILED, "",
         "SetContrast answered -1 (the vendor command could not be sent to the camera; "
         "0x8007048f: the device is not connected)",
         false},
        // A record of another export keeps its name.
        {{"GetFirmwareVersion: the camera's vendor channel (extension unit) is not open", 0},
         UVCCAM_FAILED, "",
         "GetUniqueID answered -1 (GetFirmwareVersion: the camera's vendor channel (extension "
         "unit) is not open)",
         false},
        // The codes of a camera that another application streams from.
        {{"StartPreview: the camera is in use by another application (0x800705AA)", 0x800705AAu},
         UVCCAM_FAILED, "",
         "StartPreview answered -1 (the camera is in use by another application: 0x800705aa)",
         true},
        {{"InitializeDevice: the camera is in use by another application (0x800700AA)",
          0x800700AAu},
         0, "the camera could not be opened",
         "InitializeDevice answered 0 (the camera is in use by another application: 0x800700aa)",
         true},
        // The tool's own meaning where it knows better, with the platform's code.
        {{"SetImageProperty: the pin has no format of that size (the preview stays stopped)", 0},
         UVCCAM_FAILED, "the video pin took no format MJPG 333 x 333",
         "SetImageProperty answered -1 (the video pin took no format MJPG 333 x 333)", false},
        {{"InitializeDevice: the camera could not be opened (0x80004005)", 0x80004005u}, 0,
         "the camera could not be opened",
         "InitializeDevice answered 0 (the camera could not be opened; 0x80004005: unspecified "
         "failure)",
         false},
    };
    for (const Case &c : cases) {
        const cli::Failure failure =
            cli::LibraryFailureLine(c.expected.substr(0, c.expected.find(' ')).c_str(), c.code,
                                    c.failure, c.meaning);
        EXPECT_EQ(std::string(failure.what()), c.expected);
        EXPECT_EQ(failure.inUse, c.inUse) << c.expected;
    }
}

// Check reads the library's record of the call that failed.
TEST_F(LibraryFailures, CheckReadsTheRecordOfTheFailingCall)
{
    try {
        cli::Check("InitializeDShow",
                   [] { return cli::Uvccam().InitializeDShow(nullptr, nullptr, nullptr); });
        ADD_FAILURE() << "InitializeDShow took null arguments";
    } catch (const cli::Failure &failure) {
        // The record's words, not the code's ("a required argument or the status callback is
        // missing").
        EXPECT_EQ(std::string(failure.what()),
                  "InitializeDShow answered -5 (a required argument is null; 0x80004003: a null "
                  "pointer)");
        EXPECT_FALSE(failure.inUse);
    }
}

TEST_F(LibraryFailures, ReturnCodesInTheLibrarysWords)
{
    EXPECT_EQ(cli::LibraryErrorText(UVCCAM_FAILED), "failed");
    EXPECT_EQ(cli::LibraryErrorText(UVCCAM_NOT_RUNNING), "the preview is not running");
    EXPECT_EQ(cli::LibraryErrorText(12345), "not a return code of the library");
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
}

TEST(PlatformWords, InUseIsEveryCodeADriverAnswersASecondClientWith)
{
    struct Case {
        uint32_t code;
        bool inUse;
    };
    const Case cases[] = {
        {0x800705AAu, true},  // ERROR_NO_SYSTEM_RESOURCES: the class driver's
        {0x800700AAu, true},  // ERROR_BUSY
        {0x80070964u, true},  // ERROR_DEVICE_IN_USE
        {0x80070020u, true},  // ERROR_SHARING_VIOLATION
        {0xC00D3704u, true},  // Media Foundation's capture would not start streaming
        {0x80070490u, false}, // not supported
        {0x8007048Fu, false}, // not connected
        {0x80004005u, false},
        {0u, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cli::IsInUse(c.code), c.inUse) << std::hex << c.code;
}

} // namespace
