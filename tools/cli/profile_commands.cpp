// profile save and profile load: every writable control of the camera to a file and back.
#include "commands.h"
#include "console.h"
#include "errors.h"
#include "files.h"
#include "profile_file.h"
#include "session.h"
#include "standard_controls.h"
#include "text.h"
#include "vendor_controls.h"

namespace cli {

namespace {

// Without an auto mode the text is the number alone, "50"; with one it is "50 auto" or "50
// manual". Both sides of a change line are built with it.
std::string StandardSettingText(int32_t value, std::optional<bool> autoMode)
{
    return autoMode ? Format("%d %s", static_cast<int>(value), *autoMode ? "auto" : "manual")
                    : Format("%d", static_cast<int>(value));
}

std::string ValuesText(const std::vector<int64_t> &values)
{
    std::string text;
    for (const int64_t value : values)
        text += (text.empty() ? "" : " ") + Format("%lld", static_cast<long long>(value));
    return text;
}

// What a load did with the profile's controls.
struct LoadCount {
    // In a dry run this counts the controls that would be set.
    int set = 0;
    int unchanged = 0;
    int skipped = 0;
};

// Applies a profile's settings to the open camera one at a time and counts the outcomes. Standard
// and Vendor are the entrances: each runs its private Load function, which reads the control,
// checks the wanted setting, compares it with the present one and hands a real change to Apply. A
// control ends up in exactly one of the three counts, and a Failure on the way turns into a skip,
// so the controls after it still get their turn.
class Loader {
public:
    explicit Loader(bool dryRun) : dryRun_(dryRun) {}

    // Each control on its own: one that cannot be read or written is left out, and said so.
    void Standard(const ProfileStandard &setting)
    {
        try {
            LoadStandard(setting);
        } catch (const Failure &failure) {
            Skip(setting.control->name, failure.what());
        }
    }

    void Vendor(const ProfileVendor &setting, bool channel)
    {
        try {
            LoadVendor(setting, channel);
        } catch (const Failure &failure) {
            Skip(std::string("vendor ") + setting.control->name, failure.what());
        }
    }

    const LoadCount &Count() const { return count_; }

private:
    // The order matters: the reading supplies the limits and mode that StandardWriteProblem
    // checks, and nothing is written until that check and the comparison are done.
    void LoadStandard(const ProfileStandard &setting)
    {
        const StandardControl &control = *setting.control;
        const StandardReading now = ReadStandard(control);
        // A profile entry without a mode is loaded as manual.
        const bool autoMode = setting.autoMode.value_or(false);
        const std::string problem = StandardWriteProblem(now, setting.value, autoMode);
        if (!problem.empty())
            return Skip(control.name, problem);
        // Empty for a control without an auto mode, so that the change line shows no mode for it.
        const std::optional<bool> currentAuto =
            now.info.autoSupported ? std::optional<bool>(now.info.autoEnabled != 0) : std::nullopt;
        // In auto mode the camera chooses the value: only the mode is the setting then.
        const bool same =
            autoMode ? currentAuto.value_or(false)
                     : now.info.currentValue == setting.value && !currentAuto.value_or(false);
        // With 50 manual in the profile, a camera at 50 auto is not the same and is written, to
        // leave auto mode. With 50 auto in the profile, a camera at 70 auto counts as unchanged.
        if (same) {
            ++count_.unchanged;
            return;
        }
        const std::string change = StandardSettingText(now.info.currentValue, currentAuto) +
                                   " -> " + StandardSettingText(setting.value, setting.autoMode);
        // The write is passed as a function so that Apply can leave it out in a dry run. It reads
        // the control again afterwards, so the line reports the camera's value and not the one
        // asked for.
        Apply(control.name, change, [&] {
            WriteStandard(control, setting.value, autoMode);
            const StandardReading after = ReadStandard(control);
            return StandardSettingText(after.info.currentValue,
                                       after.info.autoSupported
                                           ? std::optional<bool>(after.info.autoEnabled != 0)
                                           : std::nullopt);
        });
    }

    // The same steps as for a standard control, but without the channel the control is skipped
    // before anything is read from it.
    void LoadVendor(const ProfileVendor &setting, bool channel)
    {
        const VendorControl &control = *setting.control;
        const std::string name = std::string("vendor ") + control.name;
        if (!channel)
            return Skip(name, "the camera is open without its vendor channel");
        const VendorReading now = ReadVendor(control);
        const std::string problem = VendorWriteProblem(now, setting.values.data());
        if (!problem.empty())
            return Skip(name, problem);
        // A reading can hold more values than a write takes. Only the first setValues are the
        // setting, and ParseVendor has made sure that the profile has exactly that many, so the
        // two lists compare like for like.
        const std::vector<int64_t> current(now.values.begin(),
                                           now.values.begin() + control.setValues);
        if (current == setting.values) {
            ++count_.unchanged;
            return;
        }
        Apply(name, ValuesText(current) + " -> " + ValuesText(setting.values), [&] {
            WriteVendor(control, setting.values.data());
            return VendorValuesText(ReadVendor(control));
        });
    }

    // Counting matters as much as the message: one skip makes RunProfileLoad end in a Failure.
    void Skip(const std::string &name, const std::string &why)
    {
        Print(Format("skipped %s: %s", name.c_str(), why.c_str()));
        ++count_.skipped;
    }

    // Writes one control and shows what the camera holds then.
    template <typename Write>
    void Apply(const std::string &name, const std::string &change, Write write)
    {
        // The dry run stops here, after the same reads and checks as a real load, so its skips and
        // unchanged controls are found in the same way.
        if (dryRun_) {
            Print(Format("would set %s: %s", name.c_str(), change.c_str()));
            ++count_.set;
            return;
        }
        // A Failure thrown here passes the count below and reaches Standard or Vendor, so the
        // control is counted as skipped and not as set too.
        const std::string readBack = write();
        Print(Format("set %s: %s (now %s)", name.c_str(), change.c_str(), readBack.c_str()));
        ++count_.set;
    }

    bool dryRun_;
    LoadCount count_;
};

} // namespace

// Collects the whole profile in memory and writes the file last. A read that throws ends the
// command before ReplaceFileText, so the file is not touched then.
int RunProfileSave(const Invocation &invocation)
{
    const std::string &file = invocation.arguments[0];
    Session session(invocation.camera, CameraNeed::Required, false);
    const CameraIdentity identity = ReadIdentity(session);
    Profile profile;
    profile.cameraName = session.Opened().name;
    profile.cameraPath = session.Opened().path;
    // Left empty without the vendor channel. The file then holds null for both, and a later load
    // makes no comparison with them.
    if (identity.vendorChannel) {
        profile.firmware = identity.firmware;
        profile.uniqueId = identity.uniqueId;
    }
    int unsupported = 0;
    for (const StandardControl &control : StandardControls()) {
        const StandardReading reading = ReadStandard(control);
        // A control that this camera lacks is counted for the summary but gets no entry, so a load
        // does not try it.
        if (!reading.supported) {
            ++unsupported;
            continue;
        }
        profile.standard.push_back({&control, reading.info.currentValue,
                                    reading.info.autoSupported
                                        ? std::optional<bool>(reading.info.autoEnabled != 0)
                                        : std::nullopt});
    }
    if (identity.vendorChannel)
        for (const VendorControl &control : VendorControls())
            if (control.Setting()) {
                // Only controls whose Setting() holds are kept, the same test by which the parser
                // accepts a vendor name. Only the values that a write takes are stored.
                const VendorReading reading = ReadVendor(control);
                profile.vendor.push_back(
                    {&control, std::vector<int64_t>(reading.values.begin(),
                                                    reading.values.begin() + control.setValues)});
            }
    ReplaceFileText(file, ProfileText(profile));
    Print(Format("profile of %s saved to %s: %u standard controls (%d more not supported by this "
                 "camera), %u vendor controls",
                 profile.cameraName.c_str(), file.c_str(),
                 static_cast<unsigned>(profile.standard.size()), unsupported,
                 static_cast<unsigned>(profile.vendor.size())));
    if (!identity.vendorChannel)
        Print("the camera is open without its vendor channel: the profile has no vendor controls");
    return 0;
}

// Compares the profile with the open camera, passes each setting to a Loader and reports the
// counts. A different firmware or camera gets a message but does not stop the load.
int RunProfileLoad(const Invocation &invocation)
{
    const std::string &file = invocation.arguments[0];
    const bool dryRun = invocation.Has("--dry-run");
    // All of the file is read and checked before the camera is opened.
    const Profile profile = ReadProfileFile(file);
    Session session(invocation.camera, CameraNeed::Required, false);
    const CameraIdentity identity = ReadIdentity(session);
    // The name and firmware come from a file that anyone can edit, so Printable replaces control
    // characters before they reach the console.
    Print(Format("profile %s: saved from %s, firmware %s", file.c_str(),
                 Printable(profile.cameraName).c_str(),
                 profile.firmware ? Printable(*profile.firmware).c_str() : "not read"));
    if (profile.firmware && identity.vendorChannel && *profile.firmware != identity.firmware)
        Print(Format("warning: this camera has firmware %s, not the profile's %s: its vendor "
                     "controls are loaded all the same",
                     identity.firmware.c_str(), Printable(*profile.firmware).c_str()));
    // Another path is enough for the note. Unique ids count only when both are known: with equal
    // paths and no id in the profile nothing is said.
    if (profile.cameraPath != session.Opened().path ||
        (profile.uniqueId && identity.vendorChannel && *profile.uniqueId != identity.uniqueId))
        Print(Format(
            "note: the profile was saved from another camera (%s)",
            Printable(profile.uniqueId ? "unique id " + *profile.uniqueId : profile.cameraPath, 80)
                .c_str()));
    Loader loader(dryRun);
    for (const ProfileStandard &setting : profile.standard)
        loader.Standard(setting);
    for (const ProfileVendor &setting : profile.vendor)
        loader.Vendor(setting, identity.vendorChannel);
    const LoadCount &count = loader.Count();
    Print(Format("%s: %d %s, %d unchanged, %d skipped%s", dryRun ? "dry run" : "profile loaded",
                 count.set, dryRun ? "would be set" : "set", count.unchanged, count.skipped,
                 dryRun ? "; nothing was written" : ""));
    // Thrown only after every control has had its turn and the summary is printed. What was set
    // stays set, and the command still ends with exit code 1.
    if (count.skipped > 0)
        throw Failure(Format("%d control(s) of the profile %s loaded (see above)", count.skipped,
                             dryRun ? "would not be" : "were not"));
    return 0;
}

} // namespace cli
