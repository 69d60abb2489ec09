// doctor on the virtual camera: every check ok, each one's line as it is made, and the report with
// the library's whole log; on a machine without the camera, the failing check.
#include <nlohmann/json.hpp>

#include <regex>
#include <set>

#include "camera_fixture.h"

namespace {

using nlohmann::json;

// Runs doctor once and checks its two outputs against each other: the ok count in the summary
// line, the number of check lines on stdout and the length of the report's checks array must
// agree. No total is fixed here, so a new passing check needs no change to this test.
TEST_F(Camera, DoctorFindsEveryCheckOkAndWritesTheReport)
{
    const std::string report = OutputFolder() + "\\doctor.json";
    // A report left by an earlier run would otherwise be parsed below as if this run had written
    // it.
    DeleteFileW(WidePath(report).c_str());
    const ToolResult result = RunTool({"doctor", "--write", "--json", "--report", report}, 180000);
    EXPECT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_EQ(result.err, "");

    // stdout: the checks as they are made, each ok, then the summary.
    const std::vector<std::string> lines = result.OutLines();
    // The opening line, at least one check, the summary and the report line make four. Stopping
    // here also keeps front(), back() and the size() - 2 index below valid.
    ASSERT_GE(lines.size(), 4u) << result.out;
    EXPECT_TRUE(lines.front().starts_with("uvccam doctor, started ")) << lines.front();
    EXPECT_EQ(lines.back(), "report written to " + report);
    const std::regex summary("summary: ([0-9]+) ok, 0 warning\\(s\\), 0 failed");
    // The matches point into the string in lines rather than copying it, so lines must stay
    // unchanged until counts[1] is read below.
    std::smatch counts;
    ASSERT_TRUE(std::regex_match(lines[lines.size() - 2], counts, summary))
        << lines[lines.size() - 2];
    // Skips the opening line and the last two. With 24 lines, i runs from 1 to 21. The prefix is
    // the verdict padded to nine characters.
    for (size_t i = 1; i + 2 < lines.size(); ++i)
        EXPECT_TRUE(lines[i].starts_with("ok       ")) << lines[i];

    // The report: the same checks with their data, and the library's log.
    const json document = json::parse(ReadWholeFile(WidePath(report)));
    EXPECT_EQ(document["report"], "uvccam doctor");
    const json &checks = document["checks"];
    EXPECT_EQ(std::to_string(checks.size()), counts[1].str());
    // Three lines are not checks: the opening, the summary and the report line. 24 lines mean 21
    // checks.
    EXPECT_EQ(checks.size(), lines.size() - 3);
    std::set<std::string> names;
    for (const json &check : checks) {
        EXPECT_EQ(check["verdict"], "ok") << check.dump();
        EXPECT_TRUE(check["text"].is_string());
        EXPECT_TRUE(check["data"].is_object());
        names.insert(check["name"].get<std::string>());
    }
    // The least that must be present: further names, such as control pan below, are allowed.
    for (const char *name : {"tool",
                             "library",
                             "header",
                             "windows",
                             "cameras",
                             "camera [0]",
                             "open",
                             "vendor channel",
                             "firmware",
                             "unique id",
                             "in use",
                             "capture MJPG 1920 x 1080 30 fps",
                             "capture ---- 640 x 480 30 fps",
                             "capture UYVY 640 x 480 15 fps",
                             "still MJPG 1280 x 720 15 fps",
                             "still YUY2 1280 x 720 5 fps",
                             "control brightness",
                             "control roll",
                             "vendor control flip",
                             "vendor control exposure-roi",
                             "library log"})
        EXPECT_TRUE(names.count(name)) << name;
    // The set drops repeats, so a name used by two checks leaves it smaller than the array.
    EXPECT_EQ(names.size(), checks.size()) << "a check name given twice";
    EXPECT_EQ(document["summary"], (json{{"ok", checks.size()}, {"warning", 0}, {"fail", 0}}));

    for (const json &check : checks) {
        const std::string name = check["name"];
        if (name == "capture MJPG 1920 x 1080 30 fps") {
            const json &data = check["data"];
            // Under Wine the renderer gives no rate: the still branch's is shown, not judged.
            EXPECT_TRUE(data["frames"].is_number()) << data.dump();
            EXPECT_EQ(data["rate_source"], "still branch") << data.dump();
            EXPECT_EQ(data["rate_judged"], false) << data.dump();
            EXPECT_NE(check["text"].get<std::string>().find(" nominal (still branch, not judged)"),
                      std::string::npos)
                << check.dump();
            EXPECT_TRUE(data["first_frame_milliseconds"].is_number()) << data.dump();
        }
        // --write: written, read back and restored.
        if (name == "control pan") {
            // The written value differs from the restored one, so the text shows that the write
            // took effect and was then undone.
            EXPECT_NE(
                check["text"].get<std::string>().find("wrote 3600, read back 3600, restored 0"),
                std::string::npos)
                << check.dump();
        }
        if (name == "tool") {
            EXPECT_EQ(check["data"]["flavour"], kFlavour);
        }
    }
    const json &log = document["log"];
    ASSERT_TRUE(log.is_array());
    // Only the end of a line is compared, so whatever stands before the closing bracket may differ
    // from run to run.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const json &line) {
        return line.get<std::string>().ends_with("] InitDShow....");
    }));
}

// A missing camera fails one check but does not cut the run short: the summary, the log and the
// closing error line still come.
TEST(DoctorWithoutCamera, FailsTheCameraCheckAndSaysSo)
{
    VcamDevices devices;
    const ToolResult result = RunTool({"doctor"});
    EXPECT_EQ(result.exitCode, 1u);
    const std::vector<std::string> lines = result.OutLines();
    EXPECT_TRUE(HasLine(lines, "fail     cameras: no camera of the model attached")) << result.out;
    // These counts are exact, unlike those of the test above: a new check that also runs without a
    // camera changes them.
    EXPECT_TRUE(HasLine(lines, "summary: 5 ok, 0 warning(s), 1 failed")) << result.out;
    // Without --report the log is announced on stdout. The test above, run with --report, accepts
    // no such line among its checks.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
        return line.starts_with("library log (");
    }));
    EXPECT_EQ(result.ErrLines(),
              std::vector<std::string>{"uvccam: doctor: 1 check(s) failed (see above)"});
}

} // namespace
