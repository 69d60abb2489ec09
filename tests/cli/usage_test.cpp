// The tool's command line as a user meets it: help, usage errors, strict numbers. None of these
// opens a camera: a usage error is found before the library is asked anything.
#include <gtest/gtest.h>

#include "tool_process.h"

namespace {

struct UsageCase {
    std::vector<std::string> args;
    std::string error; // the one line on stderr
};

void PrintTo(const UsageCase &c, std::ostream *os)
{
    for (const std::string &arg : c.args)
        *os << arg << ' ';
}

class UsageErrors : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, OneLineOnStderrAndExitCode2)
{
    const ToolResult result = RunTool(GetParam().args);
    EXPECT_EQ(result.exitCode, 2u) << result.command;
    EXPECT_EQ(result.out, "") << result.command;
    EXPECT_EQ(result.ErrLines(), std::vector<std::string>{"uvccam: " + GetParam().error})
        << result.command;
}

INSTANTIATE_TEST_SUITE_P(
    Tool, UsageErrors,
    testing::Values(
        UsageCase{{"frobnicate"}, "unknown command 'frobnicate' (uvccam --help lists the commands)"},
        UsageCase{{"--frob", "list"}, "unknown option '--frob' (uvccam --help lists the options)"},
        UsageCase{{"info", "--still"}, "info: unknown option '--still' (usage: uvccam info)"},
        UsageCase{{"info", "0"}, "info: unexpected argument '0' (usage: uvccam info)"},
        UsageCase{{"vendor"}, "vendor needs one of: list, get, set"},
        UsageCase{{"format"}, "format needs one of: set"},
        UsageCase{{"still"}, "still: missing argument (usage: uvccam still FILE [--format FMT WxH "
                             "FPS] [--count N] [--timeout S])"},
        UsageCase{{"--log"}, "--log needs a value"},
        UsageCase{{"--camera", "0", "--camera", "1", "info"}, "--camera is given twice"},
        UsageCase{{"still", "a.jpg", "--format", "MJPG", "640x480"},
                  "still: --format needs 3 values (usage: uvccam still FILE [--format FMT WxH FPS] "
                  "[--count N] [--timeout S])"},
        // Indices: digits only, no sign, an index or a path.
        UsageCase{{"--camera", "abc", "info"},
                  "--camera takes an index that 'uvccam list' shows or the beginning of a device "
                  "path (\\\\?\\usb#...), not 'abc'"},
        UsageCase{{"--camera", "-1", "info"},
                  "--camera takes an index that 'uvccam list' shows or the beginning of a device "
                  "path (\\\\?\\usb#...), not '-1'"},
        UsageCase{{"--camera", "1x", "info"},
                  "--camera takes an index that 'uvccam list' shows or the beginning of a device "
                  "path (\\\\?\\usb#...), not '1x'"},
        // Seconds and counts: no trailing junk, no sign, inside their range.
        UsageCase{{"preview", "--seconds", "abc"},
                  "--seconds takes a whole number from 0 to 86400, not 'abc'"},
        UsageCase{{"preview", "--seconds", "-1"},
                  "--seconds takes a whole number from 0 to 86400, not '-1'"},
        UsageCase{{"preview", "--seconds", "5s"},
                  "--seconds takes a whole number from 0 to 86400, not '5s'"},
        UsageCase{{"preview", "--seconds", "86401"},
                  "--seconds takes a whole number from 0 to 86400, not '86401'"},
        UsageCase{{"preview", "--seconds", "99999999999999999999"},
                  "--seconds takes a whole number from 0 to 86400, not '99999999999999999999'"},
        UsageCase{{"preview", "--seconds", ""},
                  "--seconds takes a whole number from 0 to 86400, not ''"},
        UsageCase{{"preview", "--seconds"},
                  "preview: --seconds needs 1 value (usage: uvccam preview [--seconds S])"},
        UsageCase{{"watch", "--seconds", "0"},
                  "--seconds takes a whole number from 1 to 86400, not '0'"},
        UsageCase{{"still", "a.jpg", "--count", "0"},
                  "--count takes a whole number from 1 to 1000, not '0'"},
        UsageCase{{"still", "a.jpg", "--timeout", "+5"},
                  "--timeout takes a whole number from 1 to 600, not '+5'"},
        // Formats.
        UsageCase{{"format", "set", "RGB", "640x480", "30"},
                  "a format is MJPG, YUY2 or UYVY, not 'RGB'"},
        UsageCase{{"format", "set", "MJPG", "640x", "30"},
                  "a frame size is WIDTHxHEIGHT, for example 640x480, not '640x'"},
        UsageCase{{"format", "set", "MJPG", "640x480x2", "30"},
                  "a frame size is WIDTHxHEIGHT, for example 640x480, not '640x480x2'"},
        UsageCase{{"format", "set", "MJPG", "640x480", "0"},
                  "the frame rate takes a whole number from 1 to 1000, not '0'"},
        // Controls.
        UsageCase{{"get", "loudness"}, "no standard control 'loudness' ('uvccam help get' lists "
                                       "them)"},
        UsageCase{{"set", "brightness", "1.5"},
                  "a control's value takes a whole number from -2147483648 to 2147483647, not "
                  "'1.5'"},
        UsageCase{{"set", "brightness", "2147483648"},
                  "a control's value takes a whole number from -2147483648 to 2147483647, not "
                  "'2147483648'"},
        UsageCase{{"set", "brightness", "10", "semi"},
                  "set: the mode is auto or manual, not 'semi'"},
        UsageCase{{"vendor", "get", "volume"},
                  "no vendor control 'volume' ('uvccam vendor list' shows them)"},
        UsageCase{{"vendor", "get", "save-settings"},
                  "vendor get: save-settings is an action, not a value (use 'uvccam vendor set "
                  "save-settings')"},
        UsageCase{{"vendor", "set", "scene-mode"}, "vendor set scene-mode takes 1 value, not 0"},
        UsageCase{{"vendor", "set", "exposure-roi", "1", "2", "3"},
                  "vendor set exposure-roi takes 4 values, not 3"},
        UsageCase{{"vendor", "set", "restore-default", "1"},
                  "vendor set restore-default takes 0 values, not 1"},
        UsageCase{{"vendor", "set", "scene-mode", "256"},
                  "a scene-mode value takes a whole number from 0 to 255, not '256'"},
        UsageCase{{"vendor", "set", "scene-mode", "-1"},
                  "a scene-mode value takes a whole number from 0 to 255, not '-1'"},
        UsageCase{{"vendor", "set", "gamma", "65536"},
                  "a gamma value takes a whole number from 0 to 65535, not '65536'"},
        UsageCase{{"help", "frobnicate"},
                  "help: no command 'frobnicate' (uvccam --help lists the commands)"}));

struct HelpCase {
    std::vector<std::string> args;
    std::string firstLine; // of stdout
};

void PrintTo(const HelpCase &c, std::ostream *os)
{
    for (const std::string &arg : c.args)
        *os << arg << ' ';
}

class Help : public testing::TestWithParam<HelpCase> {};

TEST_P(Help, GoesToStdoutWithExitCode0)
{
    const ToolResult result = RunTool(GetParam().args);
    EXPECT_EQ(result.exitCode, 0u) << result.command;
    EXPECT_EQ(result.err, "") << result.command;
    const std::vector<std::string> lines = result.OutLines();
    ASSERT_FALSE(lines.empty()) << result.command;
    EXPECT_EQ(lines.front(), GetParam().firstLine) << result.command;
}

const std::string kOverview = "uvccam: the camera tool of uvccam.dll";

INSTANTIATE_TEST_SUITE_P(
    Tool, Help,
    testing::Values(HelpCase{{"--help"}, kOverview}, HelpCase{{"-h"}, kOverview},
                    HelpCase{{"/?"}, kOverview}, HelpCase{{"help"}, kOverview},
                    HelpCase{{"info", "--help"}, "usage: uvccam info"},
                    HelpCase{{"-h", "vendor", "set"}, "usage: uvccam vendor set NAME [VALUE...]"},
                    HelpCase{{"help", "still"},
                             "usage: uvccam still FILE [--format FMT WxH FPS] [--count N] "
                             "[--timeout S]"},
                    HelpCase{{"help", "vendor"}, "usage: uvccam vendor list"},
                    // Help wins over what else is wrong on the line.
                    HelpCase{{"preview", "--seconds", "abc", "--help"},
                             "usage: uvccam preview [--seconds S]"}));

TEST(Overview, ListsEveryCommandAndTheExitCodes)
{
    const ToolResult result = RunTool({"--help"});
    const std::vector<std::string> lines = result.OutLines();
    for (const char *usage :
         {"  list", "  info", "  version", "  formats [--still]", "  format set FMT WxH FPS [--still]",
          "  get NAME", "  set NAME VALUE [auto|manual]", "  vendor list", "  vendor get NAME",
          "  vendor set NAME [VALUE...]", "  preview [--seconds S]",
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
