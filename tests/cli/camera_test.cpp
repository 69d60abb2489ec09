// The tool's commands on a standing virtual camera, which the tool's own process serves (as
// './run demo' has it): exit codes and the lines that matter.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "camera_fixture.h"

namespace {

// One run of the tool: its arguments and what a caller must see of it. The two output fields are
// held to different measures: outLines is a sample of stdout, so further lines pass, while errLine
// is all that stderr may hold. A case that expects a failure can therefore leave outLines empty
// and still pin the message exactly.
struct CommandCase {
    std::vector<std::string> args;
    DWORD exitCode;
    std::vector<std::string> outLines; // each must be among stdout's lines
    std::string errLine;               // stderr's one line; empty: stderr stays empty
};

// GoogleTest finds this function by its name and the parameter's namespace when it describes a
// case, so it has to stay beside CommandCase. Without it a failing case would be shown as the raw
// bytes of the struct; with it, as the words of the command, such as "get roll ".
void PrintTo(const CommandCase &c, std::ostream *os)
{
    for (const std::string &arg : c.args)
        *os << arg << ' ';
}

// Camera already derives from testing::Test, so only the parameter interface is added here. SetUp
// runs for each case and adds a camera of its own, so the case that sets brightness to -40 does
// not disturb the one that expects the controls table to show 0.
class Commands : public Camera, public testing::WithParamInterface<CommandCase> {};

TEST_P(Commands, AnswerAsExpected)
{
    const CommandCase &c = GetParam();
    const ToolResult result = RunTool(c.args);
    // This is an EXPECT so that a wrong exit code does not hide the comparisons of the output
    // below, which often tell why the code was wrong.
    EXPECT_EQ(result.exitCode, c.exitCode) << result.command << "\n" << result.out << result.err;
    const std::vector<std::string> lines = result.OutLines();
    // Lines are compared whole and in any order. Leading and inner spaces count: "  [0] Virtual
    // UVC Camera" is not found if the indent changes, so a change to the tool's column widths has
    // to be made in the table too.
    for (const std::string &line : c.outLines)
        EXPECT_TRUE(HasLine(lines, line)) << result.command << ": no line '" << line << "' in\n"
                                          << Joined(lines);
    // An empty errLine demands a silent stderr instead of skipping the check, so a stray warning
    // fails a case that otherwise succeeds.
    if (c.errLine.empty())
        EXPECT_EQ(result.err, "") << result.command;
    else
        EXPECT_EQ(result.ErrLines(), std::vector<std::string>{c.errLine}) << result.command;
}

// Exit code 2 goes with a value or mode refused against the camera's limits, 1 with a camera,
// control, format or file that cannot be had. For instance 4605 lies within 2800 to 6500 but is
// 1805 above the minimum, no multiple of 10, while 2790 fits the steps and is below the range.
// Long messages are adjacent literals that the compiler joins, so a space at a break belongs to
// the expected text. The Z: cases need a machine on which that folder does not exist.
INSTANTIATE_TEST_SUITE_P(
    Tool, Commands,
    testing::Values(
        CommandCase{{"list"}, 0, {"1 camera(s)", "  [0] Virtual UVC Camera"}, ""},
        CommandCase{{"info"},
                    0,
                    {"camera [0] Virtual UVC Camera", "vendor channel open",
                     "firmware version 2.5.259.23"},
                    ""},
        CommandCase{{"--camera", "\\\\?\\USB#VID_2BD9", "info"},
                    0,
                    {"camera [0] Virtual UVC Camera"},
                    ""},
        CommandCase{{"version"},
                    0,
                    {std::string("uvccam.exe ") + kVersion + " " + kFlavour, kHeaderLine},
                    ""},
        CommandCase{{"formats"},
                    0,
                    {"video pin: 19 format(s)", "* ----  640 x 480   30 fps",
                     "  MJPG 1920 x 1080  30 fps", "  UYVY  640 x 480   15 fps",
                     "current: ----  640 x 480   30 fps"},
                    ""},
        CommandCase{{"formats", "--still"},
                    0,
                    {"still pin: 5 format(s)", "* MJPG 1280 x 720   15 fps",
                     "  YUY2 1280 x 720    5 fps"},
                    ""},
        CommandCase{{"format", "set", "yuy2", "320x240", "15"},
                    0,
                    {"video pin: current YUY2  320 x 240   15 fps"},
                    ""},
        CommandCase{{"format", "set", "MJPG", "640x480", "15", "--still"},
                    0,
                    {"still pin: current MJPG  640 x 480   15 fps"},
                    ""},
        CommandCase{{"format", "set", "MJPG", "333x333", "30"},
                    1,
                    {},
                    "uvccam: SetImageProperty answered -1 (the video pin took no format MJPG  333 x "
                    "333   30 fps; 'uvccam formats' lists them)"},
        CommandCase{{"get", "brightness"},
                    0,
                    {"brightness: current 0, range -64 to 64, step 1, default 0, auto not "
                     "supported"},
                    ""},
        CommandCase{{"set", "brightness", "-40"},
                    0,
                    {"brightness: current -40, range -64 to 64, step 1, default 0, auto not "
                     "supported"},
                    ""},
        CommandCase{{"set", "white-balance", "5000"},
                    0,
                    {"white-balance: current 5000, range 2800 to 6500, step 10, default 4600, "
                     "auto off"},
                    ""},
        // The camera's own range, step and modes are checked before anything is written; a
        // control it lacks says so.
        CommandCase{{"set", "brightness", "100"},
                    2,
                    {},
                    "uvccam: brightness: 100 is outside the camera's range -64 to 64"},
        CommandCase{{"set", "white-balance", "4605"},
                    2,
                    {},
                    "uvccam: white-balance: 4605 is not on the camera's steps of 10 from 2800 "
                    "(4600 and 4610 are)"},
        CommandCase{{"set", "brightness", "5", "auto"},
                    2,
                    {},
                    "uvccam: brightness: this camera has no auto mode for it"},
        CommandCase{{"get", "roll"}, 1, {}, "uvccam: roll: not supported by this camera"},
        CommandCase{{"set", "roll", "1"}, 1, {}, "uvccam: roll: not supported by this camera"},
        CommandCase{{"vendor", "set", "white-balance", "2790"},
                    2,
                    {},
                    "uvccam: vendor white-balance: 2790 is outside the camera's range 2800 to "
                    "6500"},
        // Every control in one table; the vendor ones by their own name.
        CommandCase{{"controls"},
                    0,
                    {"NAME                          CURRENT  RANGE            STEP   DEFAULT  AUTO",
                     "brightness                    0        -64 to 64        1      0        -",
                     "white-balance                 4600     2800 to 6500     10     4600     on",
                     "roll                          not supported by this camera",
                     "vendor brightness             128      0 to 255         1      128      -",
                     "vendor contrast               50       0 to 100         1      50       -",
                     "vendor flip                   mode 0",
                     "vendor exposure-roi           p1 1, p2 0, p3 0, p4 0",
                     "vendor frame-rate             v1 30, v2 30"},
                    ""},
        CommandCase{{"vendor", "list"},
                    0,
                    {"brightness: current 128, minimum 0, maximum 255, default 128, step 1",
                     "exposure-roi: p1 1, p2 0, p3 0, p4 0", "frame-rate: v1 30, v2 30",
                     "burst-length: length 1"},
                    ""},
        CommandCase{{"vendor", "get", "white-balance"},
                    0,
                    {"white-balance: current 4600, minimum 2800, maximum 6500, default 4600, "
                     "step 10"},
                    ""},
        // The camera's own range (0 to 100), read before anything is written; the type's is
        // 0 to 255.
        CommandCase{{"vendor", "set", "contrast", "101"},
                    2,
                    {},
                    "uvccam: vendor contrast: 101 is outside the camera's range 0 to 100"},
        CommandCase{{"preview", "--seconds", "1"},
                    0,
                    {"previewing Virtual UVC Camera for 1 s (Ctrl+C or closing the window ends it)",
                     "preview stopped: time is up"},
                    ""},
        CommandCase{{"--camera", "1", "info"}, 1, {}, "uvccam: no camera 1 (1 attached)"},
        CommandCase{{"--camera", "\\\\?\\usb#vid_ffff", "info"},
                    1,
                    {},
                    "uvccam: no attached camera has a path that begins with '\\\\?\\usb#vid_ffff'"},
        CommandCase{{"still", "Z:\\no\\such\\folder\\still.jpg"},
                    1,
                    {},
                    "uvccam: cannot create 'Z:\\no\\such\\folder\\still.jpg' (error 3: the path "
                    "was not found)"},
        CommandCase{{"still", "never.bmp"},
                    1,
                    {},
                    "uvccam: the still pin delivers MJPG stills, which are not written as a "
                    "bitmap: name the file .jpg"},
        CommandCase{{"demo", "Z:\\no\\such\\folder"},
                    1,
                    {},
                    "uvccam: no folder 'Z:\\no\\such\\folder' to write the demo's files to"}));

// Every vendor control the camera can write, read back through its getter in the same process.
struct VendorCase {
    // What follows "vendor set": the control's name, then as many numbers as it takes, from none
    // for save-settings to four for exposure-roi.
    std::vector<std::string> values;
    // The whole of stdout, as a single line.
    std::string readBack;
};

// As with Commands, each case gets a fresh camera, so no case sees a value that another has set
// and their order does not matter.
class VendorSet : public Camera, public testing::WithParamInterface<VendorCase> {};

TEST_P(VendorSet, ReadsBackWhatWasSet)
{
    // The case's words are appended to the fixed start, so {"flip", "3"} runs as "vendor set flip
    // 3".
    std::vector<std::string> args = {"vendor", "set"};
    args.insert(args.end(), GetParam().values.begin(), GetParam().values.end());
    const ToolResult result = RunTool(args);
    EXPECT_EQ(result.exitCode, 0u) << result.command << "\n" << result.err;
    // Comparing the full vector also fixes the number of lines: a second line on stdout fails
    // here, where a CommandCase would let it pass.
    EXPECT_EQ(result.OutLines(), std::vector<std::string>{GetParam().readBack}) << result.command;
}

// The eight controls that report a default are set to something else, so a set that had no effect
// would show the default and fail; keep that when changing a value. Sharpness 7 and white-balance
// 6500 are also the top of their ranges, which must be accepted. For frame-rate one number is
// given and only v1 follows it: v1 becomes 15 and v2 stays at 30.
INSTANTIATE_TEST_SUITE_P(
    Tool, VendorSet,
    testing::Values(
        VendorCase{{"brightness", "200"},
                   "brightness: current 200, minimum 0, maximum 255, default 128, step 1"},
        VendorCase{{"contrast", "70"},
                   "contrast: current 70, minimum 0, maximum 100, default 50, step 1"},
        VendorCase{{"saturation", "12"},
                   "saturation: current 12, minimum 0, maximum 100, default 64, step 1"},
        VendorCase{{"sharpness", "7"},
                   "sharpness: current 7, minimum 0, maximum 7, default 3, step 1"},
        VendorCase{{"gain", "55"}, "gain: current 55, minimum 0, maximum 100, default 0, step 1"},
        VendorCase{{"gamma", "450"},
                   "gamma: current 450, minimum 100, maximum 500, default 300, step 1"},
        VendorCase{{"white-balance", "6500"},
                   "white-balance: current 6500, minimum 2800, maximum 6500, default 4600, step 10"},
        VendorCase{{"exposure", "9999"},
                   "exposure: current 9999, minimum 1, maximum 10000, default 312, step 1"},
        VendorCase{{"auto-exposure", "0"}, "auto-exposure: state 0"},
        VendorCase{{"auto-white-balance", "0"}, "auto-white-balance: state 0"},
        VendorCase{{"led-brightness", "17"}, "led-brightness: value 17"},
        VendorCase{{"led-state", "0"}, "led-state: state 0"},
        VendorCase{{"game-mode", "1"}, "game-mode: mode 1"},
        VendorCase{{"scene-mode", "3"}, "scene-mode: mode 3"},
        VendorCase{{"effects-mode", "2"}, "effects-mode: mode 2"},
        VendorCase{{"denoise", "9"}, "denoise: value 9"},
        VendorCase{{"flip", "3"}, "flip: mode 3"},
        VendorCase{{"exposure-roi", "1", "2", "3", "4"}, "exposure-roi: p1 1, p2 2, p3 3, p4 4"},
        VendorCase{{"exposure-compensation", "-3"}, "exposure-compensation: value -3"},
        VendorCase{{"frame-rate", "15"}, "frame-rate: v1 15, v2 30"},
        VendorCase{{"anti-flicker", "2"}, "anti-flicker: mode 2"},
        VendorCase{{"burst-length", "5"}, "burst-length: length 5"},
        VendorCase{{"save-settings"}, "save-settings: done"},
        VendorCase{{"restore-default"}, "restore-default: done"}));

// A still of each still format, written as the file's name asks.
struct StillCase {
    // When given, these are three words: format name, size as "<width>x<height>" and frame rate.
    // The test takes the expected picture size from the second, so their order matters.
    std::vector<std::string> format; // --format values; empty: the current one (MJPG 1280x720)
    // The extension chooses the checks: .jpg for a JPEG file, .bmp for a bitmap, anything else for
    // the frame's raw bytes.
    std::string file;
    // This goes into a regular expression unescaped, so it must hold no characters with a meaning
    // there, such as brackets or a dot.
    std::string line; // "<bytes> bytes ..." after "still 1 of 1: "
};

// Each case runs against its own camera, so the case without --format meets the still pin's
// initial format and not one that an earlier case chose.
class Still : public Camera, public testing::WithParamInterface<StillCase> {};

// Checks a still from two sides: the line the tool prints about it, then the file itself, whose
// size or picture must agree with that line and with the format asked for.
TEST_P(Still, IsWrittenAndReadable)
{
    const StillCase &c = GetParam();
    const std::string file = OutputFolder() + "\\" + c.file;
    // A file left by an earlier run would satisfy the checks below even if the tool wrote nothing,
    // so it goes first. The result is ignored because on a first run there is no file to delete.
    DeleteFileW(WidePath(file).c_str());
    std::vector<std::string> args = {"still", file};
    if (!c.format.empty()) {
        args.push_back("--format");
        args.insert(args.end(), c.format.begin(), c.format.end());
    }
    const ToolResult result = RunTool(args);
    ASSERT_EQ(result.exitCode, 0u) << result.command << "\n" << result.err;
    const std::vector<std::string> lines = result.OutLines();
    // This has to stop the test, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u) << Joined(lines);
    const bool bitmap = c.file.ends_with(".bmp");
    // The pattern must cover the whole line, so the second group runs to the end, or for a bitmap
    // up to the " (bitmap)" after the path. The path is captured and compared as plain text rather
    // than put into the pattern, where its backslashes and dots would be read as syntax.
    const std::regex expected("still 1 of 1: ([0-9]+) bytes " + c.line + " -> (.*?)" +
                              (bitmap ? " \\(bitmap\\)" : ""));
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, expected)) << lines[0];
    EXPECT_EQ(match[2], file);
    const std::string bytes = ReadWholeFile(WidePath(file));
    const size_t reported = std::stoul(match[1]);
    // stoi stops at the first character that is no digit, so "640x480" gives 640 here; the height
    // is parsed from what follows the 'x', 480. Without a format the still pin's current size,
    // 1280 by 720, is expected.
    const int width = std::stoi(c.format.empty() ? "1280" : c.format[1]);
    const int height = std::stoi(c.format.empty() ? "720" : c.format[1].substr(c.format[1].find('x') + 1));
    if (c.file.ends_with(".jpg")) {
        // A JPEG still is written as it was delivered, so the byte count in the tool's line is the
        // file's size.
        EXPECT_EQ(bytes.size(), reported);
        ASSERT_GE(bytes.size(), 4u);
        // FF D8 is the marker that every JPEG file starts with.
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8"); // the decoder fixture checks the rest
    } else if (bitmap) {
        // For a bitmap the count in the line is that of the 4:2:2 frame at two bytes a pixel, 640
        // * 480 * 2 = 614400, and not the file's size: the picture is stored at three bytes a
        // pixel plus headers. That is why the file's length is not compared in this branch.
        EXPECT_EQ(reported, static_cast<size_t>(width) * height * 2);
        // Loading through the system proves the headers as well as the pixels' layout.
        // LR_CREATEDIBSECTION keeps the file's own colour depth; without it the bitmap would be
        // converted to suit the display, and the check for 24 bits would measure the screen.
        HBITMAP picture = static_cast<HBITMAP>(LoadImageW(nullptr, WidePath(file).c_str(),
                                                          IMAGE_BITMAP, 0, 0,
                                                          LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        ASSERT_NE(picture, nullptr) << "the system does not read " << file;
        BITMAP info = {};
        GetObjectW(picture, sizeof(info), &info);
        EXPECT_EQ(info.bmWidth, width);
        EXPECT_EQ(info.bmHeight, height);
        EXPECT_EQ(info.bmBitsPixel, 24);
        // The handle belongs to the caller. The checks before it are EXPECTs, which do not return,
        // so it is released even when one of them fails.
        DeleteObject(picture);
    } else {
        // There is no header, so the size follows from the format alone: 1280 * 720 * 2 = 1843200
        // bytes.
        EXPECT_EQ(bytes.size(), static_cast<size_t>(width) * height * 2); // raw packed 4:2:2
    }
}

// Every case has a file name of its own, so none overwrites another's still and the JPEG files
// remain for the decoder that runs afterwards. The formats and rates must be ones the still pin
// offers: YUY2 at 1280x720 is listed at 5 fps, hence the odd rate in the last case. The two YUY2
// cases cover both ways of writing an uncompressed frame.
INSTANTIATE_TEST_SUITE_P(
    Tool, Still,
    testing::Values(StillCase{{}, "still_mjpg_1280x720.jpg", "MJPG 1280 x 720"},
                    StillCase{{"MJPG", "1920x1080", "15"}, "still_mjpg_1920x1080.jpg",
                              "MJPG 1920 x 1080"},
                    StillCase{{"MJPG", "640x480", "15"}, "still_mjpg_640x480.jpg",
                              "MJPG 640 x 480"},
                    StillCase{{"YUY2", "640x480", "15"}, "still_yuy2_640x480.bmp",
                              "YUY2 640 x 480"},
                    StillCase{{"YUY2", "1280x720", "5"}, "still_yuy2_1280x720.yuv",
                              "YUY2 1280 x 720"}));

// With --count the tool puts a number before the extension, so burst.jpg becomes burst-1.jpg to
// burst-3.jpg. There must be exactly one line per still, in the order of the numbers.
TEST_F(Camera, StillsOneAfterAnotherInOnePreview)
{
    const std::string file = OutputFolder() + "\\burst.jpg";
    const ToolResult result = RunTool({"still", file, "--count", "3"});
    ASSERT_EQ(result.exitCode, 0u) << result.err;
    const std::vector<std::string> lines = result.OutLines();
    ASSERT_EQ(lines.size(), 3u) << Joined(lines);
    // The count starts at 1 to match the tool's numbering, so the line of still i is at index i -
    // 1.
    for (int i = 1; i <= 3; ++i) {
        const std::string numbered = OutputFolder() + "\\burst-" + std::to_string(i) + ".jpg";
        // Only the two ends of the line are compared, because the byte count between them may vary
        // from still to still.
        EXPECT_TRUE(lines[static_cast<size_t>(i - 1)].starts_with(
            "still " + std::to_string(i) + " of 3: "));
        EXPECT_TRUE(lines[static_cast<size_t>(i - 1)].ends_with(" -> " + numbered));
        EXPECT_EQ(ReadWholeFile(WidePath(numbered)).substr(0, 2), "\xFF\xD8") << numbered;
    }
}

TEST_F(Camera, InfoShowsTheUniqueIdentifier)
{
    const ToolResult result = RunTool({"info"});
    const std::vector<std::string> lines = result.OutLines();
    // The identifier differs between cameras, so only its form is fixed: sixteen hexadecimal
    // digits, in upper case.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
        return std::regex_match(line, std::regex("unique id [0-9A-F]{16}"));
    })) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "path " + path_)) << Joined(lines);
}

// A path as a script takes it from the tool's own list: with the carriage return of the line's
// end, or the spaces of a copy from the console. It looks the same as the camera's path, and it
// selects that camera.
TEST_F(Camera, APathTakenFromTheListSelectsItsCamera)
{
    const ToolResult list = RunTool({"list"});
    ASSERT_EQ(list.exitCode, 0u);
    // The search is made in the raw output, because the carriage return at the line's end is part
    // of what this test passes on.
    const size_t at = list.out.find("\\\\?\\");
    ASSERT_NE(at, std::string::npos) << list.out;
    // Takes everything from the path up to but not including the line feed, so the carriage return
    // stays as the last character.
    const std::string line = list.out.substr(at, list.out.find('\n', at) - at);
    ASSERT_TRUE(line.ends_with("\\global\r")) << line; // the line's own end, as the script has it
    // Three kinds of white space around the same path: a lone carriage return, blanks on both
    // sides with a tab, and a full line end. Each must select the camera as the bare path does.
    for (const std::string &selector : {line, "  " + path_ + " \t", path_ + "\r\n"}) {
        const ToolResult info = RunTool({"--camera", selector, "info"});
        EXPECT_EQ(info.exitCode, 0u) << info.err;
        EXPECT_TRUE(HasLine(info.OutLines(), "camera [0] Virtual UVC Camera")) << info.out;
    }
    // A character that no path holds is shown as such in the message.
    const ToolResult other = RunTool({"--camera", path_ + "\x01", "info"});
    EXPECT_EQ(other.exitCode, 1u);
    // The control character is not white space, so it is not trimmed; the selector is then longer
    // than the camera's path and cannot be the start of it. The message has to spell the character
    // as the four visible characters \x01, or it would look as if the right path had been refused.
    EXPECT_EQ(other.ErrLines(), std::vector<std::string>{"uvccam: no attached camera has a path "
                                                         "that begins with '" +
                                                         path_ + "\\x01'"});
}

// The tool has to be running when the camera goes, so it is started as a ToolProcess and collected
// with Finish, unlike the tests that use RunTool.
TEST_F(Camera, WatchSeesTheUnplugOfTheOpenCamera)
{
    ToolProcess watch({"watch", "--count", "1", "--seconds", "60"});
    // The unplug must wait for this line. Sent earlier, it could remove the camera before the tool
    // has opened it, and the event would not be the loss of an open camera.
    ASSERT_TRUE(watch.WaitForOutput("watching, with camera [0] Virtual UVC Camera open", 30000));
    // The unplug names the tool's process as well as the path, since that process is the one that
    // serves the camera.
    ASSERT_EQ(VcamUnplugStanding(WidePath(path_).c_str(), watch.ProcessId()), 0);
    const ToolResult result = watch.Finish();
    EXPECT_EQ(result.exitCode, 0u) << result.err;
    const std::vector<std::string> lines = result.OutLines();
    // One line for the start, one for the event and one for the end; the test stops here if any is
    // missing because it indexes them below.
    ASSERT_EQ(lines.size(), 3u) << Joined(lines);
    // The time of day cannot be known, so only its shape is checked. The parentheses are escaped
    // because the message itself contains them.
    EXPECT_TRUE(std::regex_match(lines[1],
                                 std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2} status 2: the open camera "
                                            "was removed \\(Virtual UVC Camera\\); the library "
                                            "has closed it")))
        << lines[1];
    EXPECT_EQ(lines[2], "watch ended: 1 event(s)");
}

// Carries the wanted process into the window enumeration and the window found back out, through
// the callback's single LPARAM. The found handle stays null when nothing matches.
struct ProcessWindow {
    DWORD processId;
    HWND found;
};

// Called by EnumWindows for each top-level window until it returns FALSE.
BOOL CALLBACK FindToolWindow(HWND window, LPARAM param)
{
    auto *wanted = reinterpret_cast<ProcessWindow *>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    // Both conditions are needed: the process sets this preview apart from that of another tool
    // running at the same time, and the title sets it apart from other windows the same process
    // may own.
    if (owner == wanted->processId && std::wstring(title) == L"uvccam preview") {
        wanted->found = window;
        return FALSE;
    }
    return TRUE;
}

TEST_F(Camera, ClosingThePreviewWindowEndsThePreviewCleanly)
{
    // With 0 seconds the preview has no time limit, so the window's closing is what ends it; the
    // line waited for says "until" where a timed preview says "for".
    ToolProcess preview({"preview", "--seconds", "0"});
    ASSERT_TRUE(preview.WaitForOutput("previewing Virtual UVC Camera until", 30000));
    ProcessWindow window = {preview.ProcessId(), nullptr};
    // EnumWindows also returns FALSE when the callback stops it, which here means success, so the
    // handle is checked and not the return value.
    EnumWindows(FindToolWindow, reinterpret_cast<LPARAM>(&window));
    ASSERT_NE(window.found, nullptr);
    // Posting queues the message for the window's own thread and returns at once, as a click on
    // the close button would reach it, so the test does not block on the other process.
    PostMessageW(window.found, WM_CLOSE, 0, 0);
    const ToolResult result = preview.Finish(30000);
    EXPECT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_EQ(result.OutLines().back(), "preview stopped: the window was closed");
}

TEST_F(Camera, LogFileHoldsTheLibrarysLinesStampedInOrder)
{
    const std::string log = OutputFolder() + "\\info.log";
    const ToolResult result = RunTool({"--log", log, "info"});
    ASSERT_EQ(result.exitCode, 0u) << result.err;
    const std::vector<std::string> lines = SplitLines(ReadWholeFile(WidePath(log)));
    // Guards the use of front and back below.
    ASSERT_GE(lines.size(), 4u);
    // The first line repeats the command as it was given, and the last one holds the exit code, so
    // a log that ends otherwise is not complete.
    EXPECT_EQ(lines.front(), "# uvccam log of: uvccam --log " + log + " info");
    EXPECT_EQ(lines.back(), "# exit code 0");
    // The header names both programs' versions and flavours, and the system.
    const std::string versions = std::string("# uvccam.exe ") + kVersion + " " + kFlavour +
                                 ", uvccam.dll " + kVersion + " " + kFlavour + " (";
    // The folder of the library depends on where the build lies, so the line is checked only up to
    // the opening parenthesis and from the file's name on.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string &line) {
        return line.starts_with(versions) && line.ends_with("uvccam.dll)");
    })) << Joined(lines);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
        return line.starts_with("# Windows ");
    }));
    // A time with milliseconds, a hexadecimal number of at least four digits in brackets, then the
    // text, as in "12:34:56.789 [1a2b] InitDShow....". The group keeps the text alone, so it can
    // be compared exactly.
    const std::regex stamped("[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} \\[[0-9a-f]{4,}\\] (.*)");
    std::vector<std::string> texts;
    for (const std::string &line : lines) {
        // The header and the exit code are the tool's own lines and carry no stamp; any other line
        // without one fails the match below.
        if (line.starts_with("# "))
            continue;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, stamped)) << line;
        texts.push_back(match[1]);
    }
    // The open sequence and the firmware read, in the order the library wrote them; each once,
    // whichever debug-print exception carried it.
    const std::vector<std::string> wanted = {"InitDShow....", "InitCapFilters ++ ",
                                             "GetFirmwareVersion ++...",
                                             "GetFirmwareVersion Succeess",
                                             "GetUniqueID is passed..."};
    auto at = texts.begin();
    for (const std::string &text : wanted) {
        EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 1) << text;
        // Each search starts at the previous hit, so a text that occurs only before it is not
        // found and the order is proved along with the presence. Once one is missing, the position
        // stays at the end and the later ones are reported too.
        at = std::find(at, texts.end(), text);
        EXPECT_NE(at, texts.end()) << text << " missing or out of order";
    }
    // The tool's own output stays on stdout.
    EXPECT_TRUE(HasLine(result.OutLines(), "vendor channel open"));
}

// A log name of "-" sends the log to stderr. Stdout must then still begin with the command's own
// first line, so that a script can go on reading it.
TEST_F(Camera, LogToStderrKeepsStdoutForTheCommand)
{
    const ToolResult result = RunTool({"--log", "-", "list"});
    ASSERT_EQ(result.exitCode, 0u);
    EXPECT_EQ(result.OutLines().front(), "1 camera(s)");
    const std::vector<std::string> lines = result.ErrLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
        // The bracket closes the stamp, so the text must follow it directly and end the line.
        return line.ends_with("] At end g_imonikerIndx_vid=1");
    })) << result.err;
}

TEST_F(Camera, LogFileKeepsTheToolsFailure)
{
    const std::string log = OutputFolder() + "\\failure.log";
    const ToolResult result = RunTool({"--log", log, "--camera", "4", "info"});
    EXPECT_EQ(result.exitCode, 1u);
    const std::string text = ReadWholeFile(WidePath(log));
    // The bracket before the message shows that the tool's failure is stamped like the library's
    // lines, and the \r\n that nothing is added after it.
    EXPECT_NE(text.find("] uvccam: no camera 4 (1 attached)\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("# exit code 1\r\n"), std::string::npos) << text;
}

TEST_F(Camera, DemoWritesItsStillAndMarker)
{
    const std::string folder = OutputFolder();
    // The demo chooses these names itself within the folder, so both files are removed first;
    // otherwise those of an earlier run could pass for new ones.
    DeleteFileW(WidePath(folder + "\\still.jpg").c_str());
    DeleteFileW(WidePath(folder + "\\preview.ready").c_str());
    const ToolResult result = RunTool({"demo", folder});
    EXPECT_EQ(result.exitCode, 0u) << result.err;
    const std::vector<std::string> lines = result.OutLines();
    EXPECT_TRUE(HasLine(lines, "opened Virtual UVC Camera")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "previewing"));
    EXPECT_EQ(lines.back(), "closed");
    EXPECT_EQ(ReadWholeFile(WidePath(folder + "\\still.jpg")).substr(0, 2), "\xFF\xD8");
    // Only the marker's existence matters here, not its content.
    EXPECT_NE(GetFileAttributesW(WidePath(folder + "\\preview.ready").c_str()),
              INVALID_FILE_ATTRIBUTES);
}

// A camera whose extension unit is missing opens without its vendor channel; telling so runs no
// preview (statuses 3 and 4 would reach other hosts' expectations).
TEST(CameraWithoutVendorChannel, InfoSaysSoWithoutAPreview)
{
    // This test needs another model than the one Camera's SetUp adds, so it stands outside that
    // fixture and holds its own VcamDevices. The object has to live until the end of the test,
    // because both runs of the tool need the camera.
    VcamDevices devices;
    wchar_t path[512] = {};
    ASSERT_EQ(VcamAddStandingDevice(VCAM_MODEL_NO_XU_NODE, nullptr, L"Camera Without XU", path, 512),
              0);
    const std::string log = OutputFolder() + "\\no_xu.log";
    const ToolResult info = RunTool({"--log", log, "info"});
    EXPECT_EQ(info.exitCode, 0u) << info.err;
    EXPECT_TRUE(HasLine(info.OutLines(), "vendor channel not available")) << info.out;
    const std::string text = ReadWholeFile(WidePath(log));
    // The log has to lack both names, so neither a start nor a stop of the preview may have been
    // recorded during info.
    EXPECT_EQ(text.find("StartPreview"), std::string::npos) << text;
    EXPECT_EQ(text.find("StopPreview"), std::string::npos) << text;

    const ToolResult vendor = RunTool({"vendor", "get", "flip"});
    // The same missing channel is only reported by info, which exits with 0, but fails a command
    // that cannot do without it.
    EXPECT_EQ(vendor.exitCode, 1u);
    EXPECT_EQ(vendor.ErrLines(),
              std::vector<std::string>{"uvccam: the camera is open without its vendor channel "
                                       "(extension unit): vendor controls cannot be reached"});
}

// The devices object is there without adding a camera, so the tool sees none. An empty list is a
// valid answer with exit code 0, while a command that needs a camera fails with 1.
TEST(NoCamera, ListShowsNoneAndInfoFails)
{
    VcamDevices devices;
    const ToolResult list = RunTool({"list"});
    EXPECT_EQ(list.exitCode, 0u);
    EXPECT_EQ(list.OutLines(), std::vector<std::string>{"0 camera(s)"});
    const ToolResult info = RunTool({"info"});
    EXPECT_EQ(info.exitCode, 1u);
    EXPECT_EQ(info.ErrLines(), std::vector<std::string>{"uvccam: no camera attached"});
}

} // namespace

// Two cameras of the model have the same name: --camera tells them apart by path or by index,
// and each command is answered by the camera it names (their unique identifiers differ).
TEST_F(Camera, CameraPicksOneOfTwoByPathOrIndex)
{
    const std::string second = AddStanding(VCAM_MODEL_SUPPORTED, L"Virtual UVC Camera");
    // If the paths were equal, nothing below could tell the cameras apart, so the test ends here.
    ASSERT_NE(second, path_);
    std::vector<std::string> ids;
    for (const std::string &path : {path_, second}) {
        const ToolResult info = RunTool({"--camera", path, "info"});
        EXPECT_EQ(info.exitCode, 0u) << info.err;
        const std::vector<std::string> lines = info.OutLines();
        EXPECT_TRUE(HasLine(lines, "path " + path)) << Joined(lines);
        for (const std::string &line : lines) {
            if (line.starts_with("unique id "))
                ids.push_back(line);
        }
    }
    // Each run must have given exactly one identifier; the two elements are read next.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    // By index, the two are the two paths, one each.
    std::vector<std::string> paths;
    for (const std::string &index : {"0", "1"}) {
        const ToolResult info = RunTool({"--camera", index, "info"});
        EXPECT_EQ(info.exitCode, 0u) << info.err;
        const std::vector<std::string> lines = info.OutLines();
        EXPECT_TRUE(HasLine(lines, "camera [" + index + "] Virtual UVC Camera")) << info.out;
        for (const std::string &line : lines) {
            // "path " is five characters long, so the rest of the line is the path alone.
            if (line.starts_with("path "))
                paths.push_back(line.substr(5));
        }
    }
    // Which camera gets index 0 is not fixed, so both lists are sorted before they are compared.
    // Two indexes that led to the same camera would give one path twice and fail.
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> both{path_, second};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(paths, both);
}
