// Profiles as the tool reads them: a malformed or hostile file is an error that names the place,
// found before anything reaches a camera; a saved profile reads back as it was.
#include <gtest/gtest.h>

#include <windows.h>

#include "errors.h"
#include "profile_file.h"
#include "standard_controls.h"
#include "tool_process.h"
#include "vendor_controls.h"

namespace {

const std::string kHead = R"({"format": "uvccam profile", "version": 1,
 "camera": {"name": "Virtual UVC Camera", "path": "\\\\?\\usb#vid_2bd9", "firmware": "2.5.259.23"})";

// Closes kHead into a whole document, with the given sections after the camera. For "extra": 1 the
// text ends in , "extra": 1} and the cases built this way differ from a good profile in the
// section alone.
std::string WithSections(const std::string &sections)
{
    // The comma belongs to the sections: with none, a comma before the brace would itself be a
    // syntax error.
    return kHead + (sections.empty() ? "" : ", " + sections) + "}";
}

// The label is for the test's output. text is the whole content of a profile, and place and what
// are the two fields that the thrown ProfileError must hold, word for word.
struct MalformedCase {
    std::string label;
    std::string text;
    std::string place;
    std::string what;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MalformedCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const MalformedCase &c, std::ostream *os)
{
    *os << c.label;
}

class MalformedProfile : public testing::TestWithParam<MalformedCase> {
};

// Runs once for each MalformedCase below. It works on text in memory, so neither a file nor a
// camera is needed.
TEST_P(MalformedProfile, IsAnErrorThatNamesThePlace)
{
    const MalformedCase &c = GetParam();
    try {
        // The parsed profile is dropped, as the throw is what counts. If the call returns, the
        // next line fails the test; an exception of another type is not caught here and fails it
        // too.
        cli::ParseProfile(c.text);
        ADD_FAILURE() << "no error for " << c.label;
    } catch (const cli::ProfileError &error) {
        // Place and reason are compared whole, not searched for a part. The syntax errors carry
        // the JSON library's own wording, so a change of that wording shows up here as well.
        EXPECT_EQ(error.place, c.place);
        EXPECT_EQ(error.what, c.what);
    }
}

// The brackets are not closed, so the text is bad JSON too, yet the error expected is the depth:
// it has to be found on the way down, not after the parse. The top counts as level 1, so seven [0]
// lead to the array at level 8, the last one allowed.
const std::string kDeep = std::string(100000, '[');

// Columns count from 1 and may lie one past the end: the second line of "truncated" has 21
// characters, so its end is column 22, while in "not UTF-8" column 16 is the bad byte itself. A
// key given twice is placed at the object that holds it. 4294967296 is 2 to the 32nd and would
// become 0 if cut to 32 bits, so it must be refused, not narrowed. The escape character in a
// control's name has to come out as '?' in the place.
INSTANTIATE_TEST_SUITE_P(
    Profiles, MalformedProfile,
    testing::Values(
        MalformedCase{"empty", "", "line 1, column 1",
                      "not valid JSON: syntax error while parsing value - unexpected end of input; "
                      "expected '[', '{', or a literal"},
        MalformedCase{"truncated", "{\n \"vendor\": {\"flip\": 3", "line 2, column 22",
                      "not valid JSON: syntax error while parsing object - unexpected end of "
                      "input; expected '}'"},
        MalformedCase{"cut inside a name", "{\n \"vend", "line 2, column 7",
                      "not valid JSON: syntax error while parsing object key - invalid string: "
                      "missing closing quote; last read: '\"vend'; expected string literal"},
        MalformedCase{"not JSON", "brightness=5", "line 1, column 1",
                      "not valid JSON: syntax error while parsing value - invalid literal; last "
                      "read: 'b'"},
        MalformedCase{"deep nesting", kDeep, "[0][0][0][0][0][0][0]",
                      "nested deeper than 8 levels"},
        MalformedCase{"deep objects", WithSections(R"("standard": {"brightness": {"value": {"a":
            {"b": {"c": {"d": {"e": {"f": 1}}}}}}}})"),
                      "standard.brightness.value.a.b.c.d.e", "nested deeper than 8 levels"},
        MalformedCase{"an array at the top", "[1, 2]", "the top",
                      "an object is needed, not an array"},
        MalformedCase{"no format", R"({"version": 1})", "the top", "the field 'format' is missing"},
        MalformedCase{"another format", R"({"format": "other", "version": 1})", "format",
                      "\"uvccam profile\" is needed: this is no profile of uvccam's"},
        MalformedCase{"a later version", R"({"format": "uvccam profile", "version": 2})", "version",
                      "this tool reads version 1 of the format"},
        MalformedCase{"an unknown field", WithSections(R"("extra": 1)"), "extra",
                      "not a field of a profile"},
        MalformedCase{"a key given twice", WithSections(R"("vendor": {}, "vendor": {"flip": 1})"),
                      "the top", "'vendor' is given twice"},
        MalformedCase{"a control given twice", WithSections(R"("vendor": {"flip": 1, "flip": 2})"),
                      "vendor", "'flip' is given twice"},
        MalformedCase{"camera without path",
                      R"({"format": "uvccam profile", "version": 1, "camera": {"name": "x",
                      "firmware": null}})",
                      "camera", "the field 'path' is missing"},
        MalformedCase{"a name of the wrong type",
                      R"({"format": "uvccam profile", "version": 1, "camera": {"name": 5,
                      "path": "p", "firmware": null}})",
                      "camera.name", "a string is needed, not a whole number"},
        MalformedCase{"a value as text",
                      WithSections(R"("standard": {"brightness": {"value": "high"}})"),
                      "standard.brightness.value", "a whole number is needed, not a string"},
        MalformedCase{"a fraction", WithSections(R"("standard": {"gain": {"value": 1.5}})"),
                      "standard.gain.value",
                      "a whole number is needed, not a number with a fraction or an exponent"},
        MalformedCase{
            "beyond 32 bits", WithSections(R"("standard": {"gain": {"value": 4294967296}})"),
            "standard.gain.value", "a whole number from -2147483648 to 2147483647 is needed"},
        MalformedCase{"beyond 64 bits",
                      WithSections(R"("vendor": {"exposure": 99999999999999999999999})"),
                      "vendor.exposure", "a whole number from -2147483648 to 2147483647 is needed"},
        MalformedCase{"an overflowing exponent", WithSections(R"("vendor": {"exposure": 1e400})"),
                      "the text", "not valid JSON: number overflow parsing '1e400'"},
        MalformedCase{"auto as a number",
                      WithSections(R"("standard": {"exposure": {"value": -6, "auto": 1}})"),
                      "standard.exposure.auto", "true or false is needed, not a whole number"},
        MalformedCase{"a value missing",
                      WithSections(R"("standard": {"exposure": {"auto": true}})"),
                      "standard.exposure", "the field 'value' is missing"},
        MalformedCase{"an unknown standard control",
                      WithSections(R"("standard": {"loudness": {"value": 1}})"),
                      "standard.loudness", "no standard control of that name"},
        MalformedCase{"an action in the vendor controls",
                      WithSections(R"("vendor": {"restore-default": 1})"), "vendor.restore-default",
                      "no vendor control of that name that a profile keeps"},
        MalformedCase{"too few region values",
                      WithSections(R"("vendor": {"exposure-roi": [1, 2]})"), "vendor.exposure-roi",
                      "4 whole numbers are needed, not 2"},
        MalformedCase{"a region value as text",
                      WithSections(R"("vendor": {"exposure-roi": [1, 2, "3", 4]})"),
                      "vendor.exposure-roi[2]", "a whole number is needed, not a string"},
        MalformedCase{"a control character in a name",
                      WithSections("\"standard\": {\"bright\\u001b[2Jness\": {\"value\": 1}}"),
                      "standard.bright?[2Jness", "no standard control of that name"},
        MalformedCase{"not UTF-8", "{\n \"standard\": {\"\xff\": {}}}", "line 2, column 16",
                      "not valid JSON: syntax error while parsing object key - invalid string: "
                      "ill-formed UTF-8 byte; last read: '\"?'; expected string literal"}));

// Writer and parser are checked against each other: ProfileText makes the text and ParseProfile
// reads it, with no file between them.
TEST(Profile, ASavedProfileReadsBackAsItWas)
{
    cli::Profile saved;
    saved.cameraName = "Virtual UVC Camera";
    // In memory the path begins with two backslashes, which the writer must escape for JSON and
    // the parser must turn back.
    saved.cameraPath = "\\\\?\\usb#vid_2bd9&pid_0011";
    saved.firmware = "2.5.259.23";
    saved.uniqueId = "202600005643414D";
    // Two controls cover both forms of an entry: white-balance has a value and auto on, pan has a
    // negative value and no auto mode at all. The entries point at the table's own elements, not
    // at copies.
    for (const cli::StandardControl &control : cli::StandardControls())
        if (std::string(control.name) == "white-balance" || std::string(control.name) == "pan")
            saved.standard.push_back({&control, control.id == UVCCAM_CONTROL_PAN ? -36000 : 4600,
                                      control.id == UVCCAM_CONTROL_PAN
                                          ? std::optional<bool>()
                                          : std::optional<bool>(true)});
    // Takes the vendor controls that count as settings, which leaves out actions. Each gets as
    // many values as it is set with, all at the lower end of its width, so a control with four
    // values is saved as a list of four equal numbers.
    for (const cli::VendorControl &control : cli::VendorControls())
        if (control.Setting())
            saved.vendor.push_back(
                {&control, std::vector<int64_t>(static_cast<size_t>(control.setValues),
                                                control.width.minimum)});

    const cli::Profile read = cli::ParseProfile(cli::ProfileText(saved));
    EXPECT_EQ(read.cameraName, saved.cameraName);
    EXPECT_EQ(read.cameraPath, saved.cameraPath);
    EXPECT_EQ(read.firmware, saved.firmware);
    EXPECT_EQ(read.uniqueId, saved.uniqueId);
    // The sizes must agree before the loop, which indexes both lists with the same i. Comparing by
    // index also means that the order has to survive.
    ASSERT_EQ(read.standard.size(), saved.standard.size());
    for (size_t i = 0; i < read.standard.size(); ++i) {
        // Pointers are compared, so the parser must find the same table element again, not just
        // one of equal name.
        EXPECT_EQ(read.standard[i].control, saved.standard[i].control);
        EXPECT_EQ(read.standard[i].value, saved.standard[i].value);
        // An empty optional differs from one that holds false: pan must come back without an auto
        // mode, not with auto off.
        EXPECT_EQ(read.standard[i].autoMode, saved.standard[i].autoMode);
    }
    ASSERT_EQ(read.vendor.size(), saved.vendor.size());
    for (size_t i = 0; i < read.vendor.size(); ++i) {
        EXPECT_EQ(read.vendor[i].control, saved.vendor[i].control);
        EXPECT_EQ(read.vendor[i].values, saved.vendor[i].values) << read.vendor[i].control->name;
    }
}

TEST(Profile, AFileBeyondTheBoundIsNotRead)
{
    // 100 MB, made sparse: the reader must refuse it by its size alone.
    wchar_t temp[MAX_PATH + 1] = {};
    // The path that GetTempPathW gives ends in a backslash, so the file name can follow directly.
    GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring path = std::wstring(temp) + L"uvccam-huge-profile.json";
    // CREATE_ALWAYS replaces a file left by an earlier run. The handle shares nothing, so it must
    // be closed before the reader can open the file.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size = {};
    size.QuadPart = 100ll * 1024 * 1024;
    // Moving the pointer past the end does not change the file; SetEndOfFile then makes it that
    // long without a byte being written.
    ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
    const std::string name = "uvccam-huge-profile.json";
    // One UTF-16 unit takes at most three bytes in UTF-8, hence the factor 3.
    char narrow[MAX_PATH * 3] = {};
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, narrow, sizeof(narrow), nullptr, nullptr);
    try {
        cli::ReadProfileFile(narrow);
        ADD_FAILURE() << "a 100 MB profile was read";
    } catch (const cli::UsageError &error) {
        // The message gives both numbers: the size found, 100 * 1024 * 1024 = 104857600, and the
        // bound, 1024 * 1024 = 1048576.
        EXPECT_EQ(std::string(error.what()),
                  std::string("profile '") + narrow +
                      "' has 104857600 bytes: a profile has at most 1048576, so this is none");
    }
    // Reached after the expected error as well as after a read that should have failed, so the
    // large file goes in both cases.
    DeleteFileW(path.c_str());
}

} // namespace
