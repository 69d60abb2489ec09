// get, set and controls: the standard controls by name, and every control at once.
#include <climits>
#include <cstring>

#include "commands.h"
#include "console.h"
#include "errors.h"
#include "json_output.h"
#include "numbers.h"
#include "session.h"
#include "standard_controls.h"
#include "text.h"
#include "vendor_controls.h"

namespace cli {

namespace {

// One row of the table: NAME, CURRENT, RANGE, STEP, DEFAULT, AUTO; a row with only a note past
// the name for what has no values.
constexpr const char *kRowFormat = "%-29s %-8s %-16s %-6s %-8s %s";

// The cast makes the argument the exact type %lld expects, whatever type int64_t is on the
// platform.
std::string Number(int64_t value)
{
    return Format("%lld", static_cast<long long>(value));
}

std::string RangeText(int64_t minimum, int64_t maximum)
{
    return Format("%lld to %lld", static_cast<long long>(minimum), static_cast<long long>(maximum));
}

// Yields one of three rows: a note for an unsupported control, the current value and mode with
// placeholders when the range is not known, or all six columns.
std::string StandardRow(const StandardReading &reading)
{
    const char *name = reading.control->name;
    if (!reading.supported)
        return Format("%-29s %s", name, "not supported by this camera");
    const CameraControlInfo &info = reading.info;
    // A dash means the control has no auto mode at all, while "off" means it has one that is not
    // in force.
    const char *mode = !info.autoSupported ? "-" : info.autoEnabled ? "on" : "off";
    if (!reading.RangeKnown())
        return Format(kRowFormat, name, Number(info.currentValue).c_str(), "not given", "-", "-",
                      mode);
    return Format(kRowFormat, name, Number(info.currentValue).c_str(),
                  RangeText(info.minimum, info.maximum).c_str(), Number(info.step).c_str(),
                  Number(info.defaultValue).c_str(), mode);
}

// The values lie in the order current, minimum, maximum, default, step, but the table shows the
// step before the default. So 129, 0, 255, 128, 1 prints as 129, "0 to 255", 1, 128. A control
// without a range has no such layout and gets its values as text.
std::string VendorRow(const VendorReading &reading)
{
    const std::string name = std::string("vendor ") + reading.control->name;
    if (!reading.control->Ranged())
        return Format("%-29s %s", name.c_str(), VendorValuesText(reading).c_str());
    const auto &v = reading.values;
    return Format(kRowFormat, name.c_str(), Number(v[0]).c_str(), RangeText(v[1], v[2]).c_str(),
                  Number(v[4]).c_str(), Number(v[3]).c_str(), "-");
}

// Reads a standard control for the table; a failure other than "not supported" is shown in its
// row and counted.
void AddStandard(const StandardControl &control, bool json, Json &rows, int &failed)
{
    try {
        const StandardReading reading = ReadStandard(control);
        if (json)
            rows.push_back(StandardJson(reading));
        else
            Print(StandardRow(reading));
    } catch (const Failure &failure) {
        ++failed;
        if (json) {
            // No reading came back from the call that threw, so a blank one that knows just its
            // control supplies the row's usual fields, and the error is added to them.
            StandardReading unread;
            unread.control = &control;
            Json row = StandardJson(unread);
            row["error"] = failure.what();
            rows.push_back(row);
        } else {
            Print(Format("%-29s cannot be read: %s", control.name, failure.what()));
        }
    }
}

// A missing vendor channel gives a row with a note but is not counted in failed, as it is a state
// of the camera and not a read that went wrong. A Failure from the read is counted, so it makes
// the whole command fail at the end.
void AddVendor(const VendorControl &control, Session &session, bool json, Json &rows, int &failed)
{
    std::string error;
    if (!session.VendorChannel()) {
        error = "no vendor channel";
    } else {
        try {
            const VendorReading reading = ReadVendor(control);
            if (json)
                rows.push_back(VendorJson(reading));
            else
                Print(VendorRow(reading));
            return;
        } catch (const Failure &failure) {
            error = failure.what();
            ++failed;
        }
    }
    // Reached only without a reading, since the successful path has returned. JSON carries the
    // error text as it is; the table picks its wording by comparing that text, so the literal here
    // and the one assigned above must stay the same.
    if (json)
        rows.push_back(VendorErrorJson(control, error));
    else
        Print(Format("%-29s %s", (std::string("vendor ") + control.name).c_str(),
                     (error == "no vendor channel" ? "not available: the camera is open without "
                                                     "its vendor channel"
                                                   : "cannot be read: " + error)
                         .c_str()));
}

} // namespace

void PrintStandardControls()
{
    std::string line = "  NAME:";
    for (const StandardControl &control : StandardControls()) {
        // The 2 covers the space before the name and one spare column, so a line to which a name
        // is added ends at 95 columns at most. With a name of 10 letters, a line of 84 still takes
        // it (84 + 10 + 2 = 96), and one of 85 is printed first.
        if (line.size() + std::strlen(control.name) + 2 > 96) {
            Print(line);
            line = "   ";
        }
        line += std::string(" ") + control.name;
    }
    Print(line);
    Print("  The camera's own range is checked before anything is written ('uvccam get NAME'");
    Print("  shows it). The vendor controls of the same names are 'uvccam vendor get NAME'.");
}

int RunControlGet(const Invocation &invocation)
{
    // The name is resolved before the session exists, so a mistyped one is reported without
    // opening the camera.
    const StandardControl &control = StandardControlArgument(invocation.arguments[0]);
    Session session(invocation.camera, CameraNeed::Required, false);
    const StandardReading reading = ReadStandard(control);
    if (!reading.supported)
        throw Failure(NotSupportedText(control.name));
    if (invocation.json)
        PrintJson(StandardJson(reading));
    else
        Print(StandardLine(reading));
    return 0;
}

int RunControlSet(const Invocation &invocation)
{
    const std::vector<std::string> &args = invocation.arguments;
    const StandardControl &control = StandardControlArgument(args[0]);
    // The limits passed are those of int32_t, so the narrowing cast loses nothing.
    const int32_t value =
        static_cast<int32_t>(IntegerArgument(args[1], "a control's value", INT32_MIN, INT32_MAX));
    // Without a third argument the control is written in manual mode, which also takes it out of
    // auto mode if it was there.
    bool autoMode = false;
    if (args.size() == 3) {
        if (args[2] != "auto" && args[2] != "manual")
            throw UsageError(Format("set: the mode is auto or manual, not '%s'", args[2].c_str()));
        autoMode = args[2] == "auto";
    }
    Session session(invocation.camera, CameraNeed::Required, false);
    // The camera's own range, read first: the camera itself only answers a refusal.
    const StandardReading before = ReadStandard(control);
    if (!before.supported)
        throw Failure(NotSupportedText(control.name));
    const std::string problem = StandardWriteProblem(before, value, autoMode);
    if (!problem.empty())
        throw UsageError(Format("%s: %s", control.name, problem.c_str()));
    WriteStandard(control, value, autoMode);
    // Reads the control again, so the line shows what the camera now holds and not merely what was
    // asked for.
    Print(StandardLine(ReadStandard(control)));
    return 0;
}

int RunControls(const Invocation &invocation)
{
    Session session(invocation.camera, CameraNeed::Required, false);
    // Filled only for JSON, which is printed as one document at the end; the table prints each row
    // as soon as it is read.
    Json rows = Json::array();
    int failed = 0;
    if (!invocation.json)
        Print(Format(kRowFormat, "NAME", "CURRENT", "RANGE", "STEP", "DEFAULT", "AUTO"));
    for (const StandardControl &control : StandardControls())
        AddStandard(control, invocation.json, rows, failed);
    // A control without a getter has nothing to show and is left out of both outputs.
    for (const VendorControl &control : VendorControls())
        if (control.get != nullptr)
            AddVendor(control, session, invocation.json, rows, failed);
    if (invocation.json)
        PrintJson(Json{{"controls", rows}});
    // Thrown after all the output, so one unreadable control costs neither the other rows nor the
    // failing result.
    if (failed > 0)
        throw Failure(Format("%d control(s) could not be read", failed));
    return 0;
}

} // namespace cli
