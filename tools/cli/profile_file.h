// A camera profile: every writable standard and vendor control with the camera's identity, as a
// JSON file (README: "Profiles"). The file is outside input: it is read whole only when it is
// small, parsed with a bound on its nesting, and checked whole (names, types, ranges of the
// values' types) before any of it reaches the camera.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct StandardControl;
struct VendorControl;

// The largest profile file read: a profile of this camera is about 2 KB.
constexpr size_t kMaxProfileBytes = 1 << 20;
// The deepest nesting of arrays and objects a profile may have (its own is 3).
constexpr int kMaxProfileDepth = 8;

struct ProfileStandard {
    const StandardControl *control = nullptr;
    int32_t value = 0;
    std::optional<bool> autoMode; // none: the camera had no auto mode for it
};

struct ProfileVendor {
    const VendorControl *control = nullptr;
    std::vector<int64_t> values; // the setter's, each inside int32_t (its own type is checked
                                 // against the camera when loading)
};

struct Profile {
    std::string cameraName;
    std::string cameraPath;
    std::optional<std::string> firmware; // none: saved without the vendor channel
    std::optional<std::string> uniqueId;
    std::vector<ProfileStandard> standard; // in the order of the tool's table
    std::vector<ProfileVendor> vendor;
};

// A malformed profile: where (a JSON path such as "standard.brightness.value", or "line 3, column
// 5") and what is wrong.
struct ProfileError {
    std::string place;
    std::string what;
};

// Parses and checks a profile's text; throws ProfileError.
Profile ParseProfile(const std::string &text);
// The profile as the file's text.
std::string ProfileText(const Profile &profile);
// Reads and parses the file: a file that cannot be read, is too big or is malformed is a
// UsageError naming the file and the place.
Profile ReadProfileFile(const std::string &file);

// A text from the file fit to be shown in one line: control characters replaced, cut at limit.
std::string Printable(const std::string &text, size_t limit = 48);

} // namespace cli
