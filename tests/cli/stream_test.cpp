// The frame rate once a second while the camera streams, with or without the preview's window,
// and the summary after it: from the library's count of the video stream's frames, which the
// commands that measure subscribe to; the others leave the graph as it is. The rate's value
// depends on the machine's load: the lines' form, the source they name and the counts are checked.
#include <regex>

#include "camera_fixture.h"

namespace {

// The lines after the command's first ones: "first frame ...", the source, one line a second,
// the summary and the end; answers the frames counted.
long CheckRateLines(const std::vector<std::string> &lines, size_t from, const std::string &frames,
                    int nominal, const std::string &end)
{
    EXPECT_GE(lines.size(), from + 5) << Joined(lines);
    if (lines.size() < from + 5)
        return 0;
    EXPECT_TRUE(std::regex_match(lines[from], std::regex("first frame after [0-9]+ ms")))
        << lines[from];
    EXPECT_EQ(lines[from + 1], "frame rate from the library's frame statistics: " + frames +
                                   " frames of the video stream; drops as the library counts "
                                   "them (the camera counts none)");
    const std::regex second("([0-9]+) s: [0-9]+\\.[0-9] fps, ([0-9]+) frames, ([0-9]+) dropped");
    long counted = 0;
    size_t at = from + 2;
    for (int expected = 1; at < lines.size() && !lines[at].starts_with("summary: ");
         ++at, ++expected) {
        std::smatch match;
        EXPECT_TRUE(std::regex_match(lines[at], match, second)) << lines[at];
        EXPECT_EQ(match[1], std::to_string(expected));
        counted += std::stol(match[2]);
    }
    EXPECT_GE(at, from + 3) << "no line a second:\n" << Joined(lines);
    EXPECT_LT(at + 1, lines.size()) << Joined(lines);
    if (at + 1 >= lines.size())
        return 0;
    std::smatch summary;
    EXPECT_TRUE(std::regex_match(lines[at], summary,
                                 std::regex("summary: [0-9.]+ s, ([0-9]+) frames, [0-9]+ dropped, "
                                            "[0-9]+\\.[0-9] fps against " +
                                            std::to_string(nominal) + " nominal \\(frames\\)")))
        << lines[at];
    EXPECT_EQ(summary[1], std::to_string(counted));
    EXPECT_EQ(lines[at + 1], end);
    return counted;
}

TEST_F(Camera, StreamShowsTheFrameRateEachSecond)
{
    const ToolResult result = RunTool({"stream", "--seconds", "3"});
    EXPECT_EQ(result.exitCode, 0u) << result.err;
    const std::vector<std::string> lines = result.OutLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "streaming Virtual UVC Camera for 3 s (Ctrl+C ends it); video pin: ----  "
                        "640 x 480   30 fps");
    EXPECT_GT(CheckRateLines(lines, 1, "RGB32 640 x 480", 30, "stream stopped: time is up"), 0);
}

TEST_F(Camera, PreviewTakesAFormatAndShowsTheFrameRate)
{
    const ToolResult result =
        RunTool({"preview", "--seconds", "3", "--format", "YUY2", "640x480", "15", "--fps"});
    EXPECT_EQ(result.exitCode, 0u) << result.err;
    const std::vector<std::string> lines = result.OutLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "video pin: current YUY2  640 x 480   15 fps");
    EXPECT_GT(CheckRateLines(lines, 2, "YUY2 640 x 480", 15, "preview stopped: time is up"), 0);
}

// Only the commands that measure ask for the frames branch; the graph of the others is the one a
// host without a subscription gets.
TEST_F(Camera, OnlyTheCommandsThatMeasureAddTheFramesBranch)
{
    const std::string branch =
        "] BuildPreviewGraph::Rendering the Smart Tee Capture Pin to the frame grabber passed";
    const struct {
        std::vector<std::string> args;
        bool branch;
    } cases[] = {
        {{"stream", "--seconds", "1"}, true},
        {{"preview", "--seconds", "1", "--fps"}, true},
        {{"preview", "--seconds", "1"}, false},
        {{"still", OutputFolder() + "\\branch.jpg"}, false},
    };
    for (const auto &c : cases) {
        const std::string log = OutputFolder() + "\\branch.log";
        std::vector<std::string> args = {"--log", log};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolResult result = RunTool(args);
        EXPECT_EQ(result.exitCode, 0u) << result.command << "\n" << result.err;
        const std::string text = ReadWholeFile(WidePath(log));
        EXPECT_EQ(text.find(branch) != std::string::npos, c.branch) << result.command;
        // The graph was built every time.
        EXPECT_NE(text.find("] BuildPreviewGraph::Finding the Smart Tee Preview Pin passed"),
                  std::string::npos) << result.command;
    }
}

} // namespace
