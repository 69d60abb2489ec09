// The tool's command line as a user meets it: help, usage errors, strict numbers. None of these
// opens a camera: a usage error is found before the library is asked anything.
#include <gtest/gtest.h>

#include "tool_process.h"
#include "uvccam.h"

namespace {

// A usage error: exit code 2, stdout empty, stderr the one line "uvccam: LINE". Help: exit code 0, stderr empty,
// stdout beginning with the line.
struct LineCase {
    // The words after the program name, given to RunTool as they stand. An empty string counts as
    // an argument of its own, as in the case that hands --seconds the value ''.
    std::vector<std::string> args;
    // Also picks the set of checks: 0 expects an answer on stdout, any other value an error on
    // stderr.
    DWORD exitCode;
    // With exit code 0 this is the complete first line of stdout. Otherwise it is the error text
    // without its "uvccam: " prefix, which the test puts in front.
    std::string line;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of LineCase. Without it a failing case would be described by the raw bytes of the struct; with
// it the case {"info", "0"} shows as "info 0 ".
void PrintTo(const LineCase &c, std::ostream *os)
{
    for (const std::string &arg : c.args)
        *os << arg << ' ';
}

// Holds no state, since every case starts a process of its own. It ties the parameter type to the
// two suites instantiated below, which share one test body.
class CommandLine : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLine, AnswersOnItsStreamWithItsExitCode)
{
    const LineCase &c = GetParam();
    // Blocks until the tool has ended, for at most the default timeout of 60 seconds. The result
    // also carries the command line, which each check prints on failure.
    const ToolResult result = RunTool(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.command;
    // Branches on the expected code and not on the one received, so a tool that ends with the
    // wrong code is still held to the streams of its case and the failure shows what it printed
    // there.
    if (c.exitCode == 0) {
        EXPECT_EQ(result.err, "") << result.command;
        const std::vector<std::string> lines = result.OutLines();
        // Has to stop the test here, because front() on an empty vector is undefined.
        ASSERT_FALSE(lines.empty()) << result.command;
        // Only the first line is compared, so the help text below it can change without touching
        // these cases.
        EXPECT_EQ(lines.front(), c.line) << result.command;
    } else {
        EXPECT_EQ(result.out, "") << result.command;
        // Compares the whole list, so an empty stderr fails, and so does a second line after the
        // right one.
        EXPECT_EQ(result.ErrLines(), std::vector<std::string>{"uvccam: " + c.line})
            << result.command;
    }
}

// Expected on stdout for the general help and on stderr when the tool is started without
// arguments.
const std::string kOverview = "uvccam: the camera tool of uvccam.dll";
// Put together from the macros of uvccam.h when the tests are built, so a new version number needs
// no edit here. Macros of 1, 2 and 3 give "1.2.3". The tests expect the tool and the DLL to report
// the same number.
const std::string kVersion = std::to_string(UVCCAM_VERSION_MAJOR) + "." +
                             std::to_string(UVCCAM_VERSION_MINOR) + "." +
                             std::to_string(UVCCAM_VERSION_PATCH);
// Taken from the pointer size of the test program, which therefore has to be built for the same
// architecture as the tool beside it.
const std::string kFlavour = sizeof(void *) == 8 ? "x64" : "x86";

// The messages are compared word for word, so a changed usage text in the tool needs the same
// change here. Number cases sit just outside a limit, such as 86401 for 0 to 86400 or 65536 for 0
// to 65535. The value of twenty nines exceeds 64 bits and must still be refused and quoted as
// typed, not wrapped into the range. The lower limit depends on the command: --seconds 0 is
// refused for watch and stream, while the range printed for preview starts at 0.
INSTANTIATE_TEST_SUITE_P(
    UsageErrors, CommandLine,
    testing::Values(
        LineCase{{"frobnicate"}, 2, "unknown command 'frobnicate' (uvccam --help lists the commands)"},
        LineCase{{"--frob", "list"}, 2, "unknown option '--frob' (uvccam --help lists the options)"},
        LineCase{{"info", "--still"}, 2, "info: unknown option '--still' (usage: uvccam info)"},
        LineCase{{"info", "0"}, 2, "info: unexpected argument '0' (usage: uvccam info)"},
        LineCase{{"vendor"}, 2, "vendor needs one of: list, get, set"},
        LineCase{{"format"}, 2, "format needs one of: set"},
        LineCase{{"still"}, 2, "still: missing argument (usage: uvccam still FILE [--format FMT WxH "
                             "FPS] [--count N] [--timeout S])"},
        LineCase{{"--log"}, 2, "--log needs a value"},
        LineCase{{"--camera", "0", "--camera", "1", "info"}, 2, "--camera is given twice"},
        LineCase{{"still", "a.jpg", "--format", "MJPG", "640x480"}, 2, "still: --format needs 3 values (usage: uvccam still FILE [--format FMT WxH FPS] "
                  "[--count N] [--timeout S])"},
        // Indices: digits only, no sign, an index or a path.
        LineCase{{"--camera", "abc", "info"}, 2, "--camera takes an index that 'uvccam list' shows or the beginning of a device "
                  "path (\\\\?\\usb#...), not 'abc'"},
        LineCase{{"--camera", "-1", "info"}, 2, "--camera takes an index that 'uvccam list' shows or the beginning of a device "
                  "path (\\\\?\\usb#...), not '-1'"},
        LineCase{{"--camera", "1x", "info"}, 2, "--camera takes an index that 'uvccam list' shows or the beginning of a device "
                  "path (\\\\?\\usb#...), not '1x'"},
        // Seconds and counts: no trailing junk, no sign, inside their range.
        LineCase{{"preview", "--seconds", "abc"}, 2, "--seconds takes a whole number from 0 to 86400, not 'abc'"},
        LineCase{{"preview", "--seconds", "-1"}, 2, "--seconds takes a whole number from 0 to 86400, not '-1'"},
        LineCase{{"preview", "--seconds", "5s"}, 2, "--seconds takes a whole number from 0 to 86400, not '5s'"},
        LineCase{{"preview", "--seconds", "86401"}, 2, "--seconds takes a whole number from 0 to 86400, not '86401'"},
        LineCase{{"preview", "--seconds", "99999999999999999999"}, 2, "--seconds takes a whole number from 0 to 86400, not '99999999999999999999'"},
        LineCase{{"preview", "--seconds", ""}, 2, "--seconds takes a whole number from 0 to 86400, not ''"},
        LineCase{{"preview", "--seconds"}, 2, "preview: --seconds needs 1 value (usage: uvccam preview [--seconds S] [--format FMT WxH FPS] [--fps])"},
        LineCase{{"watch", "--seconds", "0"}, 2, "--seconds takes a whole number from 1 to 86400, not '0'"},
        LineCase{{"still", "a.jpg", "--count", "0"}, 2, "--count takes a whole number from 1 to 1000, not '0'"},
        LineCase{{"still", "a.jpg", "--timeout", "+5"}, 2, "--timeout takes a whole number from 1 to 600, not '+5'"},
        // Formats.
        LineCase{{"format", "set", "RGB", "640x480", "30"}, 2, "a format is MJPG, YUY2 or UYVY, not 'RGB'"},
        LineCase{{"format", "set", "MJPG", "640x", "30"}, 2, "a frame size is WIDTHxHEIGHT, for example 640x480, not '640x'"},
        LineCase{{"format", "set", "MJPG", "640x480x2", "30"}, 2, "a frame size is WIDTHxHEIGHT, for example 640x480, not '640x480x2'"},
        LineCase{{"format", "set", "MJPG", "640x480", "0"}, 2, "the frame rate takes a whole number from 1 to 1000, not '0'"},
        // Controls.
        LineCase{{"get", "loudness"}, 2, "no standard control 'loudness' ('uvccam help get' lists "
                                       "them)"},
        LineCase{{"set", "brightness", "1.5"}, 2, "a control's value takes a whole number from -2147483648 to 2147483647, not "
                  "'1.5'"},
        LineCase{{"set", "brightness", "2147483648"}, 2, "a control's value takes a whole number from -2147483648 to 2147483647, not "
                  "'2147483648'"},
        LineCase{{"set", "brightness", "10", "semi"}, 2, "set: the mode is auto or manual, not 'semi'"},
        LineCase{{"vendor", "get", "volume"}, 2, "no vendor control 'volume' ('uvccam vendor list' shows them)"},
        LineCase{{"vendor", "get", "save-settings"}, 2, "vendor get: save-settings is an action, not a value (use 'uvccam vendor set "
                  "save-settings')"},
        LineCase{{"vendor", "set", "scene-mode"}, 2, "vendor set scene-mode takes 1 value, not 0"},
        LineCase{{"vendor", "set", "exposure-roi", "1", "2", "3"}, 2, "vendor set exposure-roi takes 4 values, not 3"},
        LineCase{{"vendor", "set", "restore-default", "1"}, 2, "vendor set restore-default takes 0 values, not 1"},
        LineCase{{"vendor", "set", "scene-mode", "256"}, 2, "a scene-mode value takes a whole number from 0 to 255, not '256'"},
        LineCase{{"vendor", "set", "scene-mode", "-1"}, 2, "a scene-mode value takes a whole number from 0 to 255, not '-1'"},
        LineCase{{"vendor", "set", "gamma", "65536"}, 2, "a gamma value takes a whole number from 0 to 65535, not '65536'"},
        LineCase{{"help", "frobnicate"}, 2, "help: no command 'frobnicate' (uvccam --help lists the commands)"},
        // --json where a command has it, --version alone.
        LineCase{{"--json", "preview"}, 2, "preview has no --json output (these have: list, info, version, formats, get, controls, vendor get, watch, doctor)"},
        LineCase{{"--json", "list", "--json"}, 2, "--json is given twice"},
        LineCase{{"--version", "list"}, 2, "--version is a command of its own, not an option of list"},
        // The new commands' arguments, before any camera is opened.
        LineCase{{"preview", "--format", "MJPG", "640x480"}, 2, "preview: --format needs 3 values (usage: uvccam preview [--seconds S] [--format FMT WxH FPS] [--fps])"},
        LineCase{{"preview", "--format", "H264", "640x480", "30"}, 2, "a format is MJPG, YUY2 or UYVY, not 'H264'"},
        LineCase{{"stream", "--seconds", "0"}, 2, "--seconds takes a whole number from 1 to 86400, not '0'"},
        LineCase{{"stream", "--fps"}, 2, "stream: unknown option '--fps' (usage: uvccam stream [--seconds S] [--format FMT WxH FPS])"},
        LineCase{{"profile"}, 2, "profile needs one of: save, load"},
        LineCase{{"profile", "load"}, 2, "profile load: missing argument (usage: uvccam profile load FILE [--dry-run])"},
        LineCase{{"profile", "save", "a.json", "--dry-run"}, 2, "profile save: unknown option '--dry-run' (usage: uvccam profile save FILE)"},
        LineCase{{"profile", "load", "Z:\\no\\such\\profile.json"}, 2, "cannot read the profile 'Z:\\no\\such\\profile.json' (error 3: the path was not found)"},
        LineCase{{"doctor", "--report"}, 2, "doctor: --report needs 1 value (usage: uvccam doctor [--report FILE] [--write])"}));

// Help may come before the command, after it or as a command itself. The last row repeats the
// arguments of a usage error above, preview --seconds abc, and adds --help: the exit code turns
// from 2 to 0, so help has to be noticed before a bad value is reported. --version is among these
// rows because it too answers on stdout with exit code 0.
INSTANTIATE_TEST_SUITE_P(
    Help, CommandLine,
    testing::Values(LineCase{{"--help"}, 0, kOverview}, LineCase{{"-h"}, 0, kOverview},
                    LineCase{{"/?"}, 0, kOverview}, LineCase{{"help"}, 0, kOverview},
                    LineCase{{"info", "--help"}, 0, "usage: uvccam info"},
                    LineCase{{"-h", "vendor", "set"}, 0, "usage: uvccam vendor set NAME [VALUE...]"},
                    LineCase{{"help", "still"}, 0, "usage: uvccam still FILE [--format FMT WxH FPS] [--count N] "
                             "[--timeout S]"},
                    LineCase{{"help", "vendor"}, 0, "usage: uvccam vendor list"},
                    LineCase{{"help", "profile"}, 0, "usage: uvccam profile save FILE"},
                    LineCase{{"--version"}, 0, "uvccam.exe " + kVersion + " " + kFlavour},
                    // Help wins over what else is wrong on the line.
                    LineCase{{"preview", "--seconds", "abc", "--help"}, 0, "usage: uvccam preview [--seconds S] [--format FMT WxH FPS] [--fps]"}));

TEST(Overview, ListsEveryCommandAndTheExitCodes)
{
    const ToolResult result = RunTool({"--help"});
    const std::vector<std::string> lines = result.OutLines();
    // The order of the commands is free, but each entry must match a complete line, including the
    // two spaces in front. A command whose arguments change has to be updated here as well as in
    // the cases above.
    for (const char *usage :
         {"  list", "  info", "  version", "  formats [--still]", "  format set FMT WxH FPS [--still]",
          "  get NAME", "  set NAME VALUE [auto|manual]", "  vendor list", "  vendor get NAME",
          "  vendor set NAME [VALUE...]", "  preview [--seconds S] [--format FMT WxH FPS] [--fps]",
          "  watch [--seconds S] [--count N]", "  demo FOLDER", "  controls",
          "  profile save FILE", "  profile load FILE [--dry-run]",
          "  stream [--seconds S] [--format FMT WxH FPS]", "  doctor [--report FILE] [--write]"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), usage), lines.end()) << usage;
    // The colon belongs to the line, so the match needs the text to end exactly there.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  2  a usage error (unknown command or option, "
                                                    "missing or malformed argument, bad number):"),
              lines.end());
}

// The same first line as for --help, but with the exit code and the stream of an error, so a
// script that reads stdout gets nothing.
TEST(Overview, NoArgumentIsAUsageErrorThatShowsTheOverviewOnStderr)
{
    const ToolResult result = RunTool({});
    EXPECT_EQ(result.exitCode, 2u);
    EXPECT_EQ(result.out, "");
    const std::vector<std::string> lines = result.ErrLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), kOverview);
}

// A copy of the tool in a folder of its own, with no uvccam.dll or one of the other flavour beside
// it: the error names the DLL and says why in words, and version still shows what it can.
class ToolCopy : public testing::Test {
protected:
    // Runs before each test of the fixture. The process ID in the folder name keeps two test
    // programs running at once apart; the tests of one process reuse the name one after another,
    // so TearDown has to empty it each time.
    void SetUp() override
    {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temp);
        // GetTempPathW ends its path with a backslash, so the folder name is appended directly.
        folder_ = std::wstring(temp) + L"uvccam-load-test-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder_.c_str(), nullptr);
        tool_ = folder_ + L"\\uvccam.exe";
        // Only the path is set here. The test without a DLL depends on nothing being placed there,
        // and PlaceOtherFlavour creates the file for the other one.
        dll_ = folder_ + L"\\uvccam.dll";
        // FALSE lets the copy replace an existing file. If the copy fails, GoogleTest skips the
        // test body but still calls TearDown.
        ASSERT_TRUE(CopyFileW((ToolFolder() + L"uvccam.exe").c_str(), tool_.c_str(), FALSE));
    }
    // The files go first, because RemoveDirectoryW removes only an empty folder. Windows does not
    // delete the file of a running program, so the copies started by a test must have ended by
    // now; Finish waits for that. Where no DLL was placed, its deletion just fails.
    void TearDown() override
    {
        DeleteFileW(tool_.c_str());
        DeleteFileW(dll_.c_str());
        RemoveDirectoryW(folder_.c_str());
    }

    // The library of this tree with the machine of its PE header made the other flavour's.
    void PlaceOtherFlavour()
    {
        std::string bytes = ReadWholeFile(ToolFolder() + L"uvccam.dll");
        // ReadWholeFile gives an empty string for a file it cannot read, which ends the helper
        // here before the read at 0x3C.
        ASSERT_GT(bytes.size(), 0x200u);
        uint32_t header = 0;
        // The four bytes at 0x3C of a PE file hold the offset of its "PE" signature. The signature
        // takes four bytes and the machine field follows it, so an offset of 0x80 puts the machine
        // at 0x84. memcpy avoids any demand on alignment.
        memcpy(&header, bytes.data() + 0x3C, 4);
        // Only these two bytes change. That is enough for the loader to refuse the file with error
        // 193, while the version information stays in place for the version command to report.
        const uint16_t machine = sizeof(void *) == 8 ? 0x014C : 0x8664; // i386 : AMD64
        memcpy(bytes.data() + header + 4, &machine, 2);
        HANDLE file = CreateFileW(dll_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        // The file was opened without sharing, so it has to be closed before the tool starts, or
        // the tool could not open it.
        CloseHandle(file);
        // A file cut short could be refused for another reason than its machine.
        ASSERT_EQ(written, bytes.size());
    }

    // The path in UTF-8, the encoding of the captured output it is compared with. One UTF-16 unit
    // needs at most three bytes in UTF-8, hence the size of the buffer; the length of -1 converts
    // the final null too.
    std::string DllPath() const
    {
        char narrow[MAX_PATH * 3] = {};
        WideCharToMultiByte(CP_UTF8, 0, dll_.c_str(), -1, narrow, sizeof(narrow), nullptr, nullptr);
        return narrow;
    }

    std::wstring folder_, tool_, dll_;
};

// The tool has to start and print its own message although the DLL is absent, so it cannot depend
// on the DLL being loaded at process start. The message must name the full path beside the copy.
TEST_F(ToolCopy, WithoutTheDllSaysItIsNotFound)
{
    ToolProcess list(tool_, {"list"});
    const ToolResult result = list.Finish();
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_EQ(result.ErrLines(),
              std::vector<std::string>{"uvccam: cannot load " + DllPath() + ": not found (error 126)"});

    // The doctor still runs, and names the DLL's failure as its failing check.
    ToolProcess doctor(tool_, {"doctor"});
    // The doctor exits with 1 as list does, but its failure is looked for on stdout, as one line
    // among its checks.
    const ToolResult checked = doctor.Finish();
    EXPECT_EQ(checked.exitCode, 1u);
    const std::vector<std::string> lines = checked.OutLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "fail     library: cannot load " + DllPath() + ": not found (error 126)"),
              lines.end())
        << checked.out;
    // Five checks in all are counted when the library cannot be loaded. A new check that runs
    // without the DLL changes this line.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "summary: 4 ok, 0 warning(s), 1 failed"),
              lines.end())
        << checked.out;
}

TEST_F(ToolCopy, WithTheOtherFlavoursDllSaysWhichIsWhich)
{
    PlaceOtherFlavour();
    // Both words follow the test program's pointer size. A 64-bit build expects "a 32-bit
    // uvccam.dll cannot be loaded by the 64-bit tool".
    const std::string other = sizeof(void *) == 8 ? "32-bit" : "64-bit";
    const std::string own = sizeof(void *) == 8 ? "64-bit" : "32-bit";
    const std::string error = "uvccam: cannot load " + DllPath() + ": a " + other +
                              " uvccam.dll cannot be loaded by the " + own + " tool (error 193)";
    ToolProcess list(tool_, {"list"});
    const ToolResult listed = list.Finish();
    EXPECT_EQ(listed.exitCode, 1u);
    EXPECT_EQ(listed.ErrLines(), std::vector<std::string>{error});

    // Uses both streams at once: what can be told goes to stdout, the load error to stderr, and
    // the exit code is still 1.
    ToolProcess version(tool_, {"version"});
    const ToolResult versions = version.Finish();
    EXPECT_EQ(versions.exitCode, 1u);
    // The DLL cannot be loaded here, so its version and flavour have to come from the file itself.
    // The flavour is the opposite of the tool's, as written by PlaceOtherFlavour.
    EXPECT_EQ(versions.OutLines(),
              (std::vector<std::string>{"uvccam.exe " + kVersion + " " + kFlavour,
                                        "uvccam.dll " + kVersion + " " +
                                            (sizeof(void *) == 8 ? "x86" : "x64") + " (" +
                                            DllPath() + ")",
                                        "built with uvccam.h " + kVersion}));
    EXPECT_EQ(versions.ErrLines(), std::vector<std::string>{error});
}

} // namespace
