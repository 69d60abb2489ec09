// The frame rate once a second while the camera streams, with or without the preview's window,
// and the summary after it. The rate's value depends on the machine's load: the lines' form, the
// source they name and the counts are checked.
#include <regex>

#include "camera_fixture.h"

namespace {

// The lines after the command's first ones: "first frame ...", the source, one line a second,
// the summary and the end; answers the frames counted.
long CheckRateLines(const std::vector<std::string> &lines, size_t from, const std::string &end)
{
    EXPECT_GE(lines.size(), from + 5) << Joined(lines);
    if (lines.size() < from + 5)
        return 0;
    EXPECT_TRUE(std::regex_match(lines[from], std::regex("first frame after [0-9]+ ms")))
        << lines[from];
    EXPECT_EQ(lines[from + 1], "frame rate from the still branch: MJPG 1280 x 720 stills asked at "
                               "15 fps (the renderer gives no rate)");
    const std::regex second("([0-9]+) s: [0-9]+\\.[0-9] fps, ([0-9]+) frames, ([0-9]+) dropped");
    long frames = 0;
    size_t at = from + 2;
    for (int expected = 1; at < lines.size() && !lines[at].starts_with("summary: ");
         ++at, ++expected) {
        std::smatch match;
        EXPECT_TRUE(std::regex_match(lines[at], match, second)) << lines[at];
        EXPECT_EQ(match[1], std::to_string(expected));
        frames += std::stol(match[2]);
    }
    EXPECT_GE(at, from + 3) << "no line a second:\n" << Joined(lines);
    EXPECT_LT(at + 1, lines.size()) << Joined(lines);
    if (at + 1 >= lines.size())
        return 0;
    std::smatch summary;
    EXPECT_TRUE(std::regex_match(lines[at], summary,
                                 std::regex("summary: [0-9.]+ s, ([0-9]+) frames, [0-9]+ dropped, "
                                            "[0-9]+\\.[0-9] fps against 15 nominal \\(still "
                                            "branch\\)")))
        << lines[at];
    EXPECT_EQ(summary[1], std::to_string(frames));
    EXPECT_EQ(lines[at + 1], end);
    return frames;
}

TEST_F(Camera, StreamShowsTheFrameRateEachSecond)
{
    const ToolResult result = RunTool({"stream", "--seconds", "3"});
    EXPECT_EQ(result.exitCode, 0u) << result.err;
    const std::vector<std::string> lines = result.OutLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "streaming Virtual UVC Camera for 3 s (Ctrl+C ends it); video pin: ----  "
                        "640 x 480   30 fps");
    EXPECT_GT(CheckRateLines(lines, 1, "stream stopped: time is up"), 0);
}

TEST_F(Camera, PreviewTakesAFormatAndShowsTheFrameRate)
{
    const ToolResult result =
        RunTool({"preview", "--seconds", "3", "--format", "YUY2", "640x480", "30", "--fps"});
    EXPECT_EQ(result.exitCode, 0u) << result.err;
    const std::vector<std::string> lines = result.OutLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "video pin: current YUY2  640 x 480   30 fps");
    EXPECT_GT(CheckRateLines(lines, 2, "preview stopped: time is up"), 0);
}

} // namespace
