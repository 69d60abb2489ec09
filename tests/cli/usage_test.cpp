// The tool's command line as a user meets it: help, usage errors, strict numbers. None of these
// opens a camera: a usage error is found before the library is asked anything.
#include <gtest/gtest.h>

#include "tool_process.h"

namespace {

// A usage error: exit code 2, stdout empty, stderr the one line "uvccam: LINE". Help: exit code 0, stderr empty,
// stdout beginning with the line.
struct LineCase {
    std::vector<std::string> args;
    DWORD exitCode;
    std::string line;
};

void PrintTo(const LineCase &c, std::ostream *os)
{
    for (const std::string &arg : c.args)
        *os << arg << ' ';
}

class CommandLine : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLine, AnswersOnItsStreamWithItsExitCode)
{
    const LineCase &c = GetParam();
    const ToolResult result = RunTool(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.command;
    if (c.exitCode == 0) {
        EXPECT_EQ(result.err, "") << result.command;
        const std::vector<std::string> lines = result.OutLines();
        ASSERT_FALSE(lines.empty()) << result.command;
        EXPECT_EQ(lines.front(), c.line) << result.command;
    } else {
        EXPECT_EQ(result.out, "") << result.command;
        EXPECT_EQ(result.ErrLines(), std::vector<std::string>{"uvccam: " + c.line})
            << result.command;
    }
}

const std::string kOverview = "uvccam: the camera tool of uvccam.dll";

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
        LineCase{{"help", "frobnicate"}, 2, "help: no command 'frobnicate' (uvccam --help lists the commands)"}));

INSTANTIATE_TEST_SUITE_P(
    Help, CommandLine,
    testing::Values(LineCase{{"--help"}, 0, kOverview}, LineCase{{"-h"}, 0, kOverview},
                    LineCase{{"/?"}, 0, kOverview}, LineCase{{"help"}, 0, kOverview},
                    LineCase{{"info", "--help"}, 0, "usage: uvccam info"},
                    LineCase{{"-h", "vendor", "set"}, 0, "usage: uvccam vendor set NAME [VALUE...]"},
                    LineCase{{"help", "still"}, 0, "usage: uvccam still FILE [--format FMT WxH FPS] [--count N] "
                             "[--timeout S]"},
                    LineCase{{"help", "vendor"}, 0, "usage: uvccam vendor list"},
                    // Help wins over what else is wrong on the line.
                    LineCase{{"preview", "--seconds", "abc", "--help"}, 0, "usage: uvccam preview [--seconds S] [--format FMT WxH FPS] [--fps]"}));

TEST(Overview, ListsEveryCommandAndTheExitCodes)
{
    const ToolResult result = RunTool({"--help"});
    const std::vector<std::string> lines = result.OutLines();
    for (const char *usage :
         {"  list", "  info", "  version", "  formats [--still]", "  format set FMT WxH FPS [--still]",
          "  get NAME", "  set NAME VALUE [auto|manual]", "  vendor list", "  vendor get NAME",
          "  vendor set NAME [VALUE...]", "  preview [--seconds S] [--format FMT WxH FPS] [--fps]",
          "  watch [--seconds S] [--count N]", "  demo FOLDER"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), usage), lines.end()) << usage;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  2  a usage error (unknown command or option, "
                                                    "missing or malformed argument, bad number):"),
              lines.end());
}

TEST(Overview, NoArgumentIsAUsageErrorThatShowsTheOverviewOnStderr)
{
    const ToolResult result = RunTool({});
    EXPECT_EQ(result.exitCode, 2u);
    EXPECT_EQ(result.out, "");
    const std::vector<std::string> lines = result.ErrLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), kOverview);
}

} // namespace
