// The --json output read back with a JSON parser: the field names the README documents, their
// types, and values that the text output shows too.
#include <nlohmann/json.hpp>

#include <map>
#include <regex>

#include "camera_fixture.h"

namespace {

using nlohmann::json;

// The tool's stdout as one JSON document; the test fails where it is none.
json Document(const ToolResult &result)
{
    // EXPECT, not ASSERT: the ASSERT macros return without a value, which a function returning
    // json cannot do. A bad exit code is therefore recorded and parsing still goes ahead.
    EXPECT_EQ(result.exitCode, 0u) << result.command << "\n" << result.err;
    EXPECT_EQ(result.err, "") << result.command;
    try {
        // The parser rejects anything but white space after the first value, so a stray line of
        // text or a second object on stdout fails here. The watch test parses line by line for
        // that reason.
        return json::parse(result.out);
    } catch (const json::exception &error) {
        ADD_FAILURE() << result.command << ": not JSON (" << error.what() << "):\n" << result.out;
        return json();
    }
}

// The object's field names, sorted.
std::vector<std::string> Keys(const json &object)
{
    std::vector<std::string> keys;
    for (const auto &[key, value] : object.items())
        keys.push_back(key);
    // Sorting both sides makes the comparison one of names alone. The order in which the tool
    // prints its fields is not tested.
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::vector<std::string> Sorted(std::vector<std::string> keys)
{
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Every row carries all these fields, whatever the control's kind. Those that do not apply are
// null rather than left out, as the roll and exposure-roi rows below show.
const std::vector<std::string> kControlKeys =
    Sorted({"name", "kind", "supported", "current", "minimum", "maximum", "step", "default", "auto",
            "values", "error"});

// The switch is given before the command for list and version and after it for info, so both
// positions are covered. The key sets are compared whole: a field added to the output fails here
// until it is listed.
TEST_F(Camera, JsonOfListInfoAndVersion)
{
    const json list = Document(RunTool({"--json", "list"}));
    EXPECT_EQ(Keys(list), std::vector<std::string>{"cameras"});
    // Stops the test unless there is exactly one camera, since element 0 is read next.
    ASSERT_EQ(list["cameras"].size(), 1u);
    EXPECT_EQ(Keys(list["cameras"][0]), Sorted({"index", "name", "path"}));
    EXPECT_EQ(list["cameras"][0]["index"], 0);
    EXPECT_EQ(list["cameras"][0]["name"], "Virtual UVC Camera");
    EXPECT_EQ(list["cameras"][0]["path"], path_);

    const json info = Document(RunTool({"info", "--json"}));
    EXPECT_EQ(Keys(info),
              Sorted({"index", "name", "path", "vendor_channel", "firmware_version", "unique_id"}));
    EXPECT_EQ(info["path"], path_);
    EXPECT_EQ(info["vendor_channel"], true);
    EXPECT_EQ(info["firmware_version"], "2.5.259.23");
    EXPECT_TRUE(std::regex_match(info["unique_id"].get<std::string>(), std::regex("[0-9A-F]{16}")));

    const json version = Document(RunTool({"--json", "version"}));
    EXPECT_EQ(Keys(version), Sorted({"tool", "dll", "header"}));
    EXPECT_EQ(Keys(version["tool"]), Sorted({"version", "flavour", "path"}));
    EXPECT_EQ(Keys(version["dll"]), Sorted({"version", "flavour", "path", "loaded"}));
    EXPECT_EQ(version["tool"]["version"], kVersion);
    EXPECT_EQ(version["tool"]["flavour"], kFlavour);
    EXPECT_EQ(version["dll"]["version"], kVersion);
    EXPECT_EQ(version["dll"]["flavour"], kFlavour);
    EXPECT_EQ(version["dll"]["loaded"], true);
    // Only the file name is fixed, as the folder depends on where the build stands.
    EXPECT_TRUE(version["dll"]["path"].get<std::string>().ends_with("\\uvccam.dll"));
    EXPECT_EQ(version["header"]["version"], kVersion);
}

TEST_F(Camera, JsonOfFormats)
{
    // The first pass reads the video pin and the second, with --still, the still pin. Each has its
    // own format count and current format.
    for (const bool still : {false, true}) {
        std::vector<std::string> args = {"--json", "formats"};
        if (still)
            args.push_back("--still");
        const json formats = Document(RunTool(args));
        EXPECT_EQ(Keys(formats), Sorted({"pin", "formats", "current"}));
        EXPECT_EQ(formats["pin"], still ? "still" : "video");
        ASSERT_EQ(formats["formats"].size(), still ? 5u : 19u);
        int current = 0;
        for (const json &format : formats["formats"]) {
            EXPECT_EQ(Keys(format), Sorted({"format", "width", "height", "fps", "current"}));
            current += format["current"].get<bool>() ? 1 : 0;
        }
        // Summing the flags catches both a list with no current format and one that marks several.
        EXPECT_EQ(current, 1);
        EXPECT_EQ(Keys(formats["current"]), Sorted({"format", "width", "height", "fps"}));
        // The library names no RGB32 format: null, not a made-up name.
        const json expected =
            still ? json{{"format", "MJPG"}, {"width", 1280}, {"height", 720}, {"fps", 15}}
                  : json{{"format", nullptr}, {"width", 640}, {"height", 480}, {"fps", 30}};
        EXPECT_EQ(formats["current"], expected);
    }
}

TEST_F(Camera, JsonOfControlsGetAndVendorGet)
{
    const json controls = Document(RunTool({"--json", "controls"}));
    EXPECT_EQ(Keys(controls), std::vector<std::string>{"controls"});
    std::map<std::string, json> byName;
    for (const json &row : controls["controls"]) {
        EXPECT_EQ(Keys(row), kControlKeys) << row.dump();
        // The kind is part of the key because a name alone could stand for both a standard and a
        // vendor control, and the later row would replace the earlier. The size check below relies
        // on this, and must come before the lookups: operator[] adds an empty entry for a name it
        // does not find.
        byName[row["kind"].get<std::string>() + " " + row["name"].get<std::string>()] = row;
    }
    EXPECT_EQ(byName.size(), 20u + 22u); // every standard control, every readable vendor one
    // This reference stays valid through the later lookups, since a std::map does not move its
    // elements when one is added.
    const json &brightness = byName["standard brightness"];
    EXPECT_EQ(brightness["supported"], true);
    EXPECT_EQ(brightness["current"], 0);
    EXPECT_EQ(brightness["minimum"], -64);
    EXPECT_EQ(brightness["maximum"], 64);
    EXPECT_EQ(brightness["auto"], nullptr);
    EXPECT_EQ(byName["standard white-balance"]["auto"], "on");
    EXPECT_EQ(byName["standard roll"]["supported"], false);
    EXPECT_EQ(byName["standard roll"]["current"], nullptr);
    const json &contrast = byName["vendor contrast"];
    EXPECT_EQ(contrast["maximum"], 100);
    // The parentheses around json{...} are needed: the preprocessor would otherwise split the
    // macro's arguments at the commas inside the braces.
    EXPECT_EQ(
        contrast["values"],
        (json{{"current", 50}, {"minimum", 0}, {"maximum", 100}, {"default", 50}, {"step", 1}}));
    EXPECT_EQ(byName["vendor exposure-roi"]["values"],
              (json{{"p1", 1}, {"p2", 0}, {"p3", 0}, {"p4", 0}}));
    // A control with several values has no single current one, so the field is null and the
    // numbers stand in values. The flip row, next, does fill current.
    EXPECT_EQ(byName["vendor exposure-roi"]["current"], nullptr);
    EXPECT_EQ(byName["vendor flip"]["current"], 0);

    // One control: the same row as in the table.
    EXPECT_EQ(Document(RunTool({"--json", "get", "brightness"})), brightness);
    EXPECT_EQ(Document(RunTool({"--json", "vendor", "get", "contrast"})), contrast);
    EXPECT_EQ(Document(RunTool({"vendor", "get", "frame-rate", "--json"}))["values"],
              (json{{"v1", 30}, {"v2", 30}}));
}

TEST_F(Camera, JsonWatchIsOneObjectPerLine)
{
    ToolProcess watch({"--json", "watch", "--count", "1", "--seconds", "60"});
    // The camera may be unplugged only once the tool reports that it is watching. Earlier, the
    // removal could pass before anything listens for it, and no status event would come.
    ASSERT_TRUE(watch.WaitForOutput("\"event\":\"watching\"", 30000));
    ASSERT_EQ(VcamUnplugStanding(WidePath(path_).c_str(), watch.ProcessId()), 0);
    const ToolResult result = watch.Finish();
    EXPECT_EQ(result.exitCode, 0u) << result.err;
    const std::vector<std::string> lines = result.OutLines();
    // One line each for watching, the single status event that --count 1 allows, and ended.
    ASSERT_EQ(lines.size(), 3u) << Joined(lines);
    std::vector<json> events;
    for (const std::string &line : lines)
        events.push_back(json::parse(line));
    EXPECT_EQ(events[0]["event"], "watching");
    EXPECT_EQ(events[0]["camera"]["path"], path_);
    EXPECT_EQ(Keys(events[1]), Sorted({"event", "time", "status", "name", "text"}));
    EXPECT_EQ(events[1]["event"], "status");
    EXPECT_EQ(events[1]["status"], UVCCAM_STATUS_OPEN_DEVICE_REMOVED);
    EXPECT_EQ(events[1]["name"], "open_device_removed");
    EXPECT_TRUE(std::regex_match(events[1]["time"].get<std::string>(),
                                 std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}")));
    // The reason shows that the count, not the 60 second limit, ended the watch. The events field
    // counts status events only: 1 here, although three lines were printed.
    EXPECT_EQ(events[2], (json{{"event", "ended"}, {"reason", "count"}, {"events", 1}}));
}

} // namespace
