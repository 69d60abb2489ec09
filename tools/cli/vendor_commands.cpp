// vendor list, vendor get, vendor set: the camera's extension-unit controls by name.
#include "commands.h"
#include "console.h"
#include "errors.h"
#include "json_output.h"
#include "numbers.h"
#include "session.h"
#include "text.h"
#include "vendor_controls.h"

namespace cli {

void PrintVendorControls()
{
    Print("  the vendor controls (the camera's extension unit), what 'vendor set' takes and what");
    Print("  'vendor get' answers; the standard controls of the same names are 'uvccam get NAME':");
    for (const VendorControl &control : VendorControls()) {
        std::string takes;
        // The actions take no value and are sorted out first. A ranged control refers to the
        // camera for its bounds, since the table holds just the width of its type; the others
        // print that width.
        if (control.setValues == 0)
            takes = "no value";
        else if (control.Ranged())
            takes = "1 value in the camera's range ('vendor get' shows it)";
        else
            takes = Format("%d value%s from %lld to %lld", control.setValues,
                           control.setValues == 1 ? "" : "s",
                           static_cast<long long>(control.width.minimum),
                           static_cast<long long>(control.width.maximum));
        std::string answers;
        for (const char *value : control.values)
            answers += std::string(answers.empty() ? "" : ", ") + value;
        Print(Format("    %-22s %s%s%s", control.name, takes.c_str(),
                     answers.empty() ? "" : "; reads ", answers.c_str()));
    }
    Print("  The values go to the camera unchanged: what they mean is the camera's.");
}

int RunVendorList(const Invocation &invocation)
{
    Session session(invocation.camera, CameraNeed::Required, false);
    session.RequireVendorChannel();
    // One unreadable control doesn't stop the list: its Failure is printed and counted, and the
    // command fails at the end, after the rest have been shown. Actions are skipped, not counted
    // as failed.
    int failed = 0;
    for (const VendorControl &control : VendorControls()) {
        if (control.get == nullptr) {
            Print(Format("%s: (an action: 'uvccam vendor set %s')", control.name, control.name));
            continue;
        }
        try {
            Print(VendorLine(ReadVendor(control)));
        } catch (const Failure &failure) {
            PrintError(Format("%s: %s", control.name, failure.what()));
            ++failed;
        }
    }
    if (failed > 0)
        throw Failure(Format("%d vendor control(s) could not be read", failed));
    return 0;
}

int RunVendorGet(const Invocation &invocation)
{
    // The reference points into the static table, so it stays valid. An unknown name and an action
    // are both turned away before the session opens the camera.
    const VendorControl &control = VendorArgument(invocation.arguments[0]);
    if (control.get == nullptr)
        throw UsageError(Format("vendor get: %s is an action, not a value (use 'uvccam vendor set "
                                "%s')",
                                control.name, control.name));
    Session session(invocation.camera, CameraNeed::Required, false);
    session.RequireVendorChannel();
    const VendorReading reading = ReadVendor(control);
    if (invocation.json)
        PrintJson(VendorJson(reading));
    else
        Print(VendorLine(reading));
    return 0;
}

int RunVendorSet(const Invocation &invocation)
{
    const VendorControl &control = VendorArgument(invocation.arguments[0]);
    // The first argument is the control's name and must be there, or the unsigned subtraction
    // wraps.
    const size_t given = invocation.arguments.size() - 1;
    if (given != static_cast<size_t>(control.setValues))
        throw UsageError(Format("vendor set %s takes %d value%s, not %u", control.name,
                                control.setValues, control.setValues == 1 ? "" : "s",
                                static_cast<unsigned>(given)));
    // The count check above keeps the loop inside these four slots, since the largest setValues in
    // the table is 4, for exposure-roi. A row that takes more needs a larger array.
    int64_t values[4] = {};
    // These limits are the width of the type, known without a camera. The tighter range needs a
    // reading and is tested further down.
    for (size_t i = 0; i < given; ++i)
        values[i] =
            IntegerArgument(invocation.arguments[i + 1], Format("a %s value", control.name).c_str(),
                            control.width.minimum, control.width.maximum);
    Session session(invocation.camera, CameraNeed::Required, false);
    session.RequireVendorChannel();
    // A control that reports its range is checked against it before anything is written: the
    // camera itself only answers a refusal.
    if (control.Ranged()) {
        // An empty string means that the value may be written. The reading is taken afresh for
        // this check, so the range is the one the camera reports now.
        const std::string problem = VendorWriteProblem(ReadVendor(control), values);
        if (!problem.empty())
            throw UsageError(Format("vendor %s: %s", control.name, problem.c_str()));
    }
    // An action has no getter to read back through, so after this call it reports just "done".
    WriteVendor(control, values);
    // Read back through the getter: what the camera holds now.
    Print(control.get != nullptr ? VendorLine(ReadVendor(control))
                                 : std::string(control.name) + ": done");
    return 0;
}

} // namespace cli
