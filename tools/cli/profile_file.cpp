/*
 * Converts profiles between their JSON text and the Profile structure, checking strictly on the
 * way in. Reading goes from the size-limited file to the JSON parser, where a callback object
 * watches nesting and repeated keys, and then through checks of each field. A fault anywhere is
 * thrown as a ProfileError with its place, and the file reader turns that into a UsageError.
 * Writing builds the same layout from the structure, so the two directions must be changed
 * together. The entries point to the tool's lists of controls and do not own them.
 */
#include "profile_file.h"

#include <climits>
#include <cmath>
#include <set>

#include "errors.h"
#include "files.h"
#include "json_output.h"
#include "platform_errors.h"
#include "standard_controls.h"
#include "text.h"
#include "vendor_controls.h"

namespace cli {

namespace {

// ProfileText writes this name and version and ParseProfile demands them exactly, so a change to
// either makes the profiles already saved unreadable.
constexpr const char *kFormatName = "uvccam profile";
constexpr int kFormatVersion = 1;

// The place is a path such as "standard.NAME.value" or a line and column. It stays apart from the
// reason so that ReadProfileFile can put the file's name before both.
[[noreturn]] void Malformed(const std::string &place, const std::string &what)
{
    throw ProfileError{place, what};
}

// Follows the parser through the document: where it is (for the messages), how deep, and the
// keys each open object has had, so that a key given twice is an error and not the last one wins.
class ParseWatch {
public:
    // The parser calls this for each event in document order. It returns true throughout, which
    // keeps every value; a fault leaves by an exception straight through the parser.
    bool operator()(int depth, nlohmann::detail::parse_event_t event, const Json &parsed)
    {
        using Event = nlohmann::detail::parse_event_t;
        switch (event) {
        case Event::object_start:
        case Event::array_start: {
            // The outermost container arrives with depth 0, so exactly kMaxProfileDepth levels are
            // let through.
            if (depth >= kMaxProfileDepth)
                Malformed(Path(), Format("nested deeper than %d levels", kMaxProfileDepth));
            Frame frame;
            frame.array = event == Event::array_start;
            // Must come before the push: the name is taken from the parent, which is still the
            // last frame here.
            frame.name = ChildName();
            frames_.push_back(std::move(frame));
            break;
        }
        case Event::key: {
            // A key comes only inside an open object, so there is a last frame.
            Frame &top = frames_.back();
            const std::string key = parsed.get<std::string>();
            if (!top.keys.insert(key).second)
                Malformed(Path(false), "'" + Printable(key) + "' is given twice");
            // Set after the check, because Path shows it as the member being read.
            top.key = key;
            break;
        }
        case Event::value:
            Advance();
            break;
        case Event::object_end:
        case Event::array_end:
            // The pop comes first, so that the step forward is the parent's. In [[1],2] the end of
            // the inner array moves the outer index from 0 to 1.
            frames_.pop_back();
            Advance();
            break;
        }
        return true;
    }

private:
    // One open object or array. The first frame is the document itself and has an empty name.
    struct Frame {
        bool array = false;
        std::string name;
        // The position of the element being read; it moves only in arrays.
        size_t index = 0;
        std::string key;
        // The keys as parsed, not as Printable shows them, since two different keys can look alike
        // once shown.
        std::set<std::string> keys;
    };

    std::string ChildName() const
    {
        if (frames_.empty())
            return std::string();
        const Frame &top = frames_.back();
        return top.array ? Format("[%u]", static_cast<unsigned>(top.index)) : Printable(top.key);
    }

    void Advance()
    {
        if (!frames_.empty() && frames_.back().array)
            ++frames_.back().index;
    }

    // Where the parser is: the open containers, and with withKey the member being read.
    std::string Path(bool withKey = true) const
    {
        // The loop starts at 1 to leave out the unnamed document. Members are joined by dots and
        // array positions are not: "standard" and "brightness" give "standard.brightness", while
        // "a" and "[0]" give "a[0]".
        std::string path;
        for (size_t i = 1; i < frames_.size(); ++i)
            path += (path.empty() || frames_[i].name[0] == '[' ? "" : ".") + frames_[i].name;
        if (withKey && !frames_.empty() && !frames_.back().array && !frames_.back().key.empty())
            path += (path.empty() ? "" : ".") + Printable(frames_.back().key);
        return path.empty() ? "the top" : path;
    }

    std::vector<Frame> frames_;
};

// "line 3, column 5" of the byte at offset (1-based, as the parser counts).
std::string Position(const std::string &text, size_t byte)
{
    size_t line = 1, column = 1;
    for (size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return Format("line %u, column %u", static_cast<unsigned>(line), static_cast<unsigned>(column));
}

// The parser's reason without its prefix ("[json.exception.parse_error.101] parse error at line
// 1, column 5: ").
std::string Reason(const char *what)
{
    // Position already gives the line and column, so the parser's own are cut. The second cut
    // applies only to texts that begin with "parse error", because a colon in another message may
    // belong to its reason. What remains can quote the file, hence Printable.
    std::string text = what;
    const size_t bracket = text.find("] ");
    if (bracket != std::string::npos)
        text = text.substr(bracket + 2);
    const size_t colon = text.find(": ");
    if (text.rfind("parse error", 0) == 0 && colon != std::string::npos)
        text = text.substr(colon + 2);
    return Printable(text, 160);
}

std::string Kind(const Json &value)
{
    // Must stand before is_number, which is true for these as well.
    if (value.is_number_float())
        return "a number with a fraction or an exponent";
    if (value.is_number())
        return "a whole number";
    if (value.is_object())
        return "an object";
    if (value.is_array())
        return "an array";
    if (value.is_string())
        return "a string";
    if (value.is_boolean())
        return "true or false";
    return "null";
}

[[noreturn]] void WrongKind(const std::string &place, const char *wanted, const Json &value)
{
    Malformed(place, Format("%s is needed, not %s", wanted, Kind(value).c_str()));
}

// Only the keys named; a key the format does not have is an error.
void OnlyKeys(const Json &object, const std::string &place,
              std::initializer_list<const char *> keys)
{
    // An empty place stands for the top of the document, where the key is shown without a dot
    // before it.
    for (const auto &[key, value] : object.items()) {
        bool known = false;
        for (const char *name : keys)
            known = known || key == name;
        if (!known)
            Malformed(place.empty() ? Printable(key) : place + "." + Printable(key),
                      "not a field of a profile");
    }
}

// Returns a reference into object, which must outlive its use.
const Json &Member(const Json &object, const std::string &place, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        Malformed(place, Format("the field '%s' is missing", key));
    return *found;
}

std::string Text(const Json &value, const std::string &place)
{
    if (!value.is_string())
        WrongKind(place, "a string", value);
    return value.get<std::string>();
}

// Null means that the value was not known when the profile was saved. A missing key is a different
// case, which Member or the caller deals with.
std::optional<std::string> TextOrNull(const Json &value, const std::string &place)
{
    if (value.is_null())
        return std::nullopt;
    return Text(value, place);
}

// A whole number inside int32_t: every control's value is one.
int64_t WholeNumber(const Json &value, const std::string &place)
{
    // The parser keeps a whole number beyond 64 bits as a floating-point one.
    const bool huge = value.is_number_float() && std::isfinite(value.get<double>()) &&
                      std::floor(value.get<double>()) == value.get<double>() &&
                      std::fabs(value.get<double>()) > 9.0e15;
    if (!value.is_number_integer() && !huge)
        WrongKind(place, "a whole number", value);
    // The unsigned case is compared unsigned: 18446744073709551615 read as int64_t would be -1 and
    // pass.
    const bool fits = huge ? false
                      : value.is_number_unsigned()
                          ? value.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)
                          : value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX;
    if (!fits)
        Malformed(place, Format("a whole number from %d to %d is needed", INT32_MIN, INT32_MAX));
    return value.get<int64_t>();
}

const StandardControl *FindStandard(const std::string &name)
{
    for (const StandardControl &control : StandardControls())
        if (name == control.name)
            return &control;
    return nullptr;
}

// A vendor control that is no setting is treated like an unknown name, so a profile that lists it
// is refused.
const VendorControl *FindVendorSetting(const std::string &name)
{
    for (const VendorControl &control : VendorControls())
        if (control.Setting() && name == control.name)
            return &control;
    return nullptr;
}

// Walks the tool's list and not the file's keys, so the settings are stored, and later loaded, in
// the tool's order whatever the order in the file.
void ParseStandard(const Json &section, Profile &profile)
{
    if (!section.is_object())
        WrongKind("standard", "an object", section);
    for (const StandardControl &control : StandardControls()) {
        const auto entry = section.find(control.name);
        if (entry == section.end())
            continue;
        const std::string place = std::string("standard.") + control.name;
        if (!entry->is_object())
            WrongKind(place, "an object", *entry);
        OnlyKeys(*entry, place, {"value", "auto"});
        ProfileStandard setting;
        // Points into the list that StandardControls() returns; that list must outlive the
        // profile.
        setting.control = &control;
        setting.value =
            static_cast<int32_t>(WholeNumber(Member(*entry, place, "value"), place + ".value"));
        // The mode may be absent, and stays empty then. If present it must be true or false; null
        // is refused.
        const auto autoMode = entry->find("auto");
        if (autoMode != entry->end()) {
            if (!autoMode->is_boolean())
                WrongKind(place + ".auto", "true or false", *autoMode);
            setting.autoMode = autoMode->get<bool>();
        }
        profile.standard.push_back(setting);
    }
    // The loop above passes over names it does not know, so they are caught here. A misspelt
    // control is an error and not silently left out.
    for (const auto &[key, value] : section.items())
        if (FindStandard(key) == nullptr)
            Malformed("standard." + Printable(key), "no standard control of that name");
}

void ParseVendor(const Json &section, Profile &profile)
{
    if (!section.is_object())
        WrongKind("vendor", "an object", section);
    for (const VendorControl &control : VendorControls()) {
        if (!control.Setting())
            continue;
        const auto entry = section.find(control.name);
        if (entry == section.end())
            continue;
        const std::string place = std::string("vendor.") + control.name;
        ProfileVendor setting;
        setting.control = &control;
        // A control of one value is a bare number in the file, not an array of one. ProfileText
        // writes it the same way.
        if (control.setValues == 1) {
            setting.values.push_back(WholeNumber(*entry, place));
        } else {
            if (!entry->is_array())
                WrongKind(place, Format("an array of %d whole numbers", control.setValues).c_str(),
                          *entry);
            // The count must be exact, because the loader hands on only a pointer to the values,
            // without their number.
            if (entry->size() != static_cast<size_t>(control.setValues))
                Malformed(place, Format("%d whole numbers are needed, not %u", control.setValues,
                                        static_cast<unsigned>(entry->size())));
            for (size_t i = 0; i < entry->size(); ++i)
                setting.values.push_back(WholeNumber(
                    (*entry)[i], Format("%s[%u]", place.c_str(), static_cast<unsigned>(i))));
        }
        profile.vendor.push_back(setting);
    }
    for (const auto &[key, value] : section.items())
        if (FindVendorSetting(key) == nullptr)
            Malformed("vendor." + Printable(key),
                      "no vendor control of that name that a profile keeps");
}

} // namespace

// Makes text from a file fit for one line of the console. The limit counts characters and not
// bytes: with a limit of 3, "abcd" becomes "abc...".
std::string Printable(const std::string &text, size_t limit)
{
    std::string shown;
    size_t characters = 0;
    for (size_t i = 0; i < text.size();) {
        if (++characters > limit) {
            shown += "...";
            break;
        }
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The length of the UTF-8 character by its first byte; 0 for a byte that cannot start one,
        // such as a continuation byte on its own.
        const size_t length = lead < 0x80             ? 1
                              : (lead & 0xE0) == 0xC0 ? 2
                              : (lead & 0xF0) == 0xE0 ? 3
                              : (lead & 0xF8) == 0xF0 ? 4
                                                      : 0;
        // The bounds test comes first, so a character cut off by the end of the text is not read
        // past it.
        bool whole = length > 0 && i + length <= text.size();
        for (size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        // A control character, or a byte that starts no UTF-8 character, shows as '?'.
        if (!whole || lead < 0x20 || lead == 0x7F) {
            shown += '?';
            // Only one byte is passed over, so the bytes after a broken one are looked at afresh:
            // C3 41 shows as "?A".
            ++i;
            continue;
        }
        shown.append(text, i, length);
        i += length;
    }
    return shown;
}

// Checks from the outside in: valid JSON, known top fields, format, version, and only then the
// camera and the controls. The first fault ends it, so a profile is returned whole or not at all.
Profile ParseProfile(const std::string &text)
{
    Json document;
    try {
        // Lives outside the lambda, which holds a reference to it, so the frames survive however
        // the parser copies its callback.
        ParseWatch watch;
        document =
            Json::parse(text, [&watch](int depth, nlohmann::detail::parse_event_t event,
                                       Json &parsed) { return watch(depth, event, parsed); });
    } catch (const Json::parse_error &error) {
        // The parse error has to be caught before its base class below, as it alone carries the
        // byte offset for Position.
        Malformed(Position(text, error.byte), "not valid JSON: " + Reason(error.what()));
    } catch (const Json::exception &error) {
        Malformed("the text", "not valid JSON: " + Reason(error.what()));
    }
    if (!document.is_object())
        WrongKind("the top", "an object", document);
    OnlyKeys(document, "", {"format", "version", "camera", "standard", "vendor"});
    const Json &format = Member(document, "the top", "format");
    if (!format.is_string() || format.get<std::string>() != kFormatName)
        Malformed("format",
                  Format("\"%s\" is needed: this is no profile of uvccam's", kFormatName));
    const Json &version = Member(document, "the top", "version");
    if (!version.is_number_integer() || version.get<int64_t>() != kFormatVersion)
        Malformed("version", Format("this tool reads version %d of the format", kFormatVersion));

    Profile profile;
    const Json &camera = Member(document, "the top", "camera");
    if (!camera.is_object())
        WrongKind("camera", "an object", camera);
    OnlyKeys(camera, "camera", {"name", "path", "firmware", "unique_id"});
    profile.cameraName = Text(Member(camera, "camera", "name"), "camera.name");
    profile.cameraPath = Text(Member(camera, "camera", "path"), "camera.path");
    profile.firmware = TextOrNull(Member(camera, "camera", "firmware"), "camera.firmware");
    // Unlike the firmware, this field may be missing altogether; missing and null both leave the
    // id empty.
    const auto uniqueId = camera.find("unique_id");
    if (uniqueId != camera.end())
        profile.uniqueId = TextOrNull(*uniqueId, "camera.unique_id");

    // Either section may be left out, and a profile without both is valid and sets nothing.
    const auto standard = document.find("standard");
    if (standard != document.end())
        ParseStandard(*standard, profile);
    const auto vendor = document.find("vendor");
    if (vendor != document.end())
        ParseVendor(*vendor, profile);
    return profile;
}

// The reverse of ParseProfile: what it writes must pass the checks there, including the field
// names.
std::string ProfileText(const Profile &profile)
{
    auto orNull = [](const std::optional<std::string> &text) {
        // Firmware must appear even when unknown, because ParseProfile requires the key; null
        // stands for no value.
        return text ? Json(*text) : Json(nullptr);
    };
    Json standard = Json::object();
    for (const ProfileStandard &setting : profile.standard) {
        Json entry = {{"value", setting.value}};
        if (setting.autoMode)
            entry["auto"] = *setting.autoMode;
        standard[setting.control->name] = entry;
    }
    Json vendor = Json::object();
    // One value becomes a bare number and several an array, the two forms that ParseVendor
    // expects.
    for (const ProfileVendor &setting : profile.vendor)
        vendor[setting.control->name] =
            setting.values.size() == 1 ? Json(setting.values[0]) : Json(setting.values);
    const Json document = {{"format", kFormatName},
                           {"version", kFormatVersion},
                           {"camera",
                            {{"name", profile.cameraName},
                             {"path", profile.cameraPath},
                             {"firmware", orNull(profile.firmware)},
                             {"unique_id", orNull(profile.uniqueId)}}},
                           {"standard", standard},
                           {"vendor", vendor}};
    return JsonText(document) + "\n";
}

Profile ReadProfileFile(const std::string &file)
{
    // The size limit applies before any parsing, so a huge file picked by mistake never reaches
    // the parser.
    const FileRead read = ReadFileUpTo(file, kMaxProfileBytes);
    if (read.tooBig)
        throw UsageError(Format("profile '%s' has %llu bytes: a profile has at most %u, so this is "
                                "none",
                                file.c_str(), static_cast<unsigned long long>(read.size),
                                static_cast<unsigned>(kMaxProfileBytes)));
    // Covers a file that did not open as well as one whose reading failed part of the way; a
    // partial text is not parsed.
    if (!read.opened || read.error != 0)
        throw UsageError(Format("cannot read the profile '%s' (%s)", file.c_str(),
                                ErrorInWords(read.error).c_str()));
    // A faulty profile counts as a wrong argument, so Run ends with exit code 2. RunProfileLoad
    // calls this before it opens the camera, which is what makes the message's last words true.
    try {
        return ParseProfile(read.bytes);
    } catch (const ProfileError &error) {
        throw UsageError(Format("profile '%s': %s: %s; nothing was written to the camera",
                                file.c_str(), error.place.c_str(), error.what.c_str()));
    }
}

} // namespace cli
