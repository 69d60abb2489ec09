// Profiles on the virtual camera: saved, edited as a user would, loaded back (each process has the
// camera's state of its own, so a load shows what it changed against the defaults); a dry run
// writes nothing; a malformed file opens no camera.
#include <nlohmann/json.hpp>

#include "camera_fixture.h"

namespace {

using nlohmann::json;

// A log that does not exist reads as an empty string, as ReadWholeFile gives no error.
std::string LogOf(const std::string &file)
{
    return ReadWholeFile(WidePath(file));
}

// Replaces what the file held, so one path can serve several cases in a row. The bytes go out
// unchanged, with no translation of line ends. A failed ASSERT leaves this function alone; the
// calling test goes on.
void WriteText(const std::string &file, const std::string &text)
{
    HANDLE handle = CreateFileW(WidePath(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << file;
    DWORD written = 0;
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(handle);
    // Checked after the handle is closed, so that a short write does not leave the file open.
    ASSERT_EQ(written, text.size());
}

// Adds the profile's files to the camera of the base fixture. The tests share these file names, so
// a test that reads saved_ has to call Save first.
class Profile : public Camera {
protected:
    // Saves the camera's profile and answers it as parsed.
    json Save()
    {
        const ToolResult result = RunTool({"profile", "save", saved_});
        // GoogleTest's ASSERT macros need a function that returns void, so this one uses EXPECT.
        // After a failed save the parse below throws on an empty or broken file, which ends the
        // test.
        EXPECT_EQ(result.exitCode, 0u) << result.err;
        EXPECT_EQ(result.OutLines(),
                  std::vector<std::string>{"profile of Virtual UVC Camera saved to " + saved_ +
                                           ": 15 standard controls (5 more not supported by this "
                                           "camera), 22 vendor controls"});
        return json::parse(ReadWholeFile(WidePath(saved_)));
    }

    // saved_ is what the tool writes, edited_ is what a test writes for the tool to load, and log_
    // takes the tool's log.
    std::string saved_ = OutputFolder() + "\\profile.json";
    std::string edited_ = OutputFolder() + "\\profile-edited.json";
    std::string log_ = OutputFolder() + "\\profile.log";
};

TEST_F(Profile, HoldsTheIdentityAndEveryWritableControl)
{
    const json profile = Save();
    EXPECT_EQ(profile["format"], "uvccam profile");
    EXPECT_EQ(profile["version"], 1);
    EXPECT_EQ(profile["camera"]["name"], "Virtual UVC Camera");
    EXPECT_EQ(profile["camera"]["path"], path_);
    EXPECT_EQ(profile["camera"]["firmware"], "2.5.259.23");
    EXPECT_EQ(profile["standard"].size(), 15u);
    // The profile is const, and for a const object the library leaves [] on a missing key
    // undefined; contains asks without that.
    EXPECT_FALSE(profile["standard"].contains("roll")); // the camera lacks it
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. A control with an auto mode has both keys, one without it, such as brightness
    // below, has the value alone.
    EXPECT_EQ(profile["standard"]["white-balance"], (json{{"value", 4600}, {"auto", true}}));
    EXPECT_EQ(profile["standard"]["brightness"], (json{{"value", 0}}));
    EXPECT_EQ(profile["vendor"].size(), 22u);
    EXPECT_FALSE(profile["vendor"].contains("restore-default")); // an action, not a setting
    EXPECT_EQ(profile["vendor"]["exposure-roi"], (json{1, 0, 0, 0}));
    EXPECT_EQ(profile["vendor"]["frame-rate"], 30);
}

TEST_F(Profile, ALoadWritesWhatDiffersAndSaysWhatItLeftOut)
{
    json profile = Save();
    // Five edits with three outcomes: brightness, white-balance and flip can be set, contrast is
    // out of range and skipped, and the other firmware gives a warning without stopping the load.
    profile["standard"]["brightness"]["value"] = -40;
    profile["standard"]["white-balance"] = {{"value", 5000}, {"auto", false}};
    profile["vendor"]["flip"] = 3;
    profile["vendor"]["contrast"] = 200; // the camera's range is 0 to 100
    profile["camera"]["firmware"] = "2.5.1.3";
    WriteText(edited_, profile.dump(2));
    const std::string warning = "warning: this camera has firmware 2.5.259.23, not the profile's "
                                "2.5.1.3: its vendor controls are loaded all the same";
    const std::string skipped =
        "skipped vendor contrast: 200 is outside the camera's range 0 to 100";

    const ToolResult dry = RunTool({"--log", log_, "profile", "load", edited_, "--dry-run"});
    // A skipped control makes the exit code 1 though the rest would load; 0 is for a load that
    // leaves nothing out.
    EXPECT_EQ(dry.exitCode, 1u);
    // Lines and order are compared whole. The last line must add up to the profile: 3 + 33 + 1 =
    // 37, which is 15 standard and 22 vendor controls.
    EXPECT_EQ(
        dry.OutLines(),
        (std::vector<std::string>{
            "profile " + edited_ + ": saved from Virtual UVC Camera, firmware 2.5.1.3", warning,
            "would set brightness: 0 -> -40", "would set white-balance: 4600 auto -> 5000 manual",
            skipped, "would set vendor flip: 0 -> 3",
            "dry run: 3 would be set, 33 unchanged, 1 skipped; nothing was written"}));
    EXPECT_EQ(dry.ErrLines(), std::vector<std::string>{"uvccam: 1 control(s) of the profile would "
                                                       "not be loaded (see above)"});
    // The log shows vendor calls by name, so a flip written in spite of the dry run would appear
    // here. This must be checked before the real load, which uses the same log file.
    EXPECT_EQ(LogOf(log_).find("SetOrlaCamFlipMode"), std::string::npos) << LogOf(log_);

    const ToolResult load = RunTool({"--log", log_, "profile", "load", edited_});
    EXPECT_EQ(load.exitCode, 1u);
    EXPECT_EQ(load.OutLines(),
              (std::vector<std::string>{
                  "profile " + edited_ + ": saved from Virtual UVC Camera, firmware 2.5.1.3",
                  warning, "set brightness: 0 -> -40 (now -40)",
                  "set white-balance: 4600 auto -> 5000 manual (now 5000 manual)", skipped,
                  "set vendor flip: 0 -> 3 (now mode 3)",
                  "profile loaded: 3 set, 33 unchanged, 1 skipped"}));
    EXPECT_EQ(load.ErrLines(), std::vector<std::string>{"uvccam: 1 control(s) of the profile were "
                                                        "not loaded (see above)"});
    EXPECT_NE(LogOf(log_).find("SetOrlaCamFlipMode uFlipMode...3"), std::string::npos);

    // What the camera holds already is not written again.
    const ToolResult unchanged = RunTool({"profile", "load", saved_});
    EXPECT_EQ(unchanged.exitCode, 0u) << unchanged.err;
    // The new process starts from the defaults again, and saved_ was taken from those, so all 15 +
    // 22 = 37 match.
    EXPECT_EQ(unchanged.OutLines().back(), "profile loaded: 0 set, 37 unchanged, 0 skipped");
}

// A file that is no whole profile changes nothing: it is read and checked before the camera is
// opened at all.
TEST_F(Profile, AMalformedFileOpensNoCamera)
{
    // Called for the file it leaves, which the first case cuts in half.
    Save();
    const std::string text = ReadWholeFile(WidePath(saved_));
    // The first text breaks off inside an object. The second closes its 5000 brackets and is valid
    // JSON, so the depth rule alone can refuse it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {text.substr(0, text.size() / 2), "not valid JSON: syntax error while parsing object"},
        {std::string(5000, '[') + std::string(5000, ']'), "[0][0][0][0][0][0][0]: nested deeper "
                                                          "than 8 levels"},
    };
    for (const auto &[content, reason] : cases) {
        WriteText(edited_, content);
        const ToolResult result = RunTool({"--log", log_, "profile", "load", edited_});
        EXPECT_EQ(result.exitCode, 2u);
        EXPECT_EQ(result.out, "");
        // The next line takes element 0, so the test stops here unless there is exactly one line.
        ASSERT_EQ(result.ErrLines().size(), 1u) << result.err;
        const std::string line = result.ErrLines()[0];
        // The message is checked in three parts: the file's name in front, the reason somewhere
        // between, and the assurance about the camera at the end.
        EXPECT_TRUE(line.starts_with("uvccam: profile '" + edited_ + "': ")) << line;
        EXPECT_NE(line.find(reason), std::string::npos) << line;
        EXPECT_TRUE(line.ends_with("; nothing was written to the camera")) << line;
        EXPECT_EQ(LogOf(log_).find("InitDShow...."), std::string::npos) << LogOf(log_);
    }
}

// Uses no fixture, because the camera it needs is a different one, without the extension unit's
// node.
TEST(ProfileWithoutVendorChannel, KeepsTheStandardControlsAndSaysSo)
{
    // Not named again, but it has to live until the end of the test, around the runs of the tool.
    VcamDevices devices;
    wchar_t path[512] = {};
    ASSERT_EQ(
        VcamAddStandingDevice(VCAM_MODEL_NO_XU_NODE, nullptr, L"Camera Without XU", path, 512), 0);
    const std::string file = OutputFolder() + "\\profile-no-xu.json";
    const ToolResult result = RunTool({"profile", "save", file});
    EXPECT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_EQ(result.OutLines().back(),
              "the camera is open without its vendor channel: the profile has no vendor controls");
    json profile = json::parse(ReadWholeFile(WidePath(file)));
    EXPECT_EQ(profile["camera"]["firmware"], nullptr);
    EXPECT_EQ(profile["standard"].size(), 15u);
    // The section is there and empty, which differs from null.
    EXPECT_EQ(profile["vendor"], json::object());

    // A profile with vendor controls loads its standard ones and says why not the others.
    profile["vendor"] = {{"flip", 1}};
    // One standard control is changed and one vendor control added, so the load has something to
    // set and something to skip.
    profile["standard"]["gain"]["value"] = 7;
    WriteText(file, profile.dump());
    const ToolResult load = RunTool({"profile", "load", file});
    EXPECT_EQ(load.exitCode, 1u);
    const std::vector<std::string> lines = load.OutLines();
    EXPECT_TRUE(HasLine(lines, "set gain: 0 -> 7 (now 7)")) << load.out;
    EXPECT_TRUE(
        HasLine(lines, "skipped vendor flip: the camera is open without its vendor channel"))
        << load.out;
    // 1 + 14 + 1 = 16: the 15 standard controls and the added flip.
    EXPECT_EQ(lines.back(), "profile loaded: 1 set, 14 unchanged, 1 skipped");
}

} // namespace
