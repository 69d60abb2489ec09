// The camera's vendor controls (its extension unit) by name: the table of exports, one control's
// reading with its values named as the header names them, the checks of values against the
// camera's range (for the controls that report one) or their type, and how a reading is shown.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "json_output.h"
#include "numbers.h"

namespace cli {

using VendorGetter = std::function<int32_t(int64_t *values)>;
using VendorSetter = std::function<int32_t(const int64_t *values)>;

struct VendorControl {
    const char *name;
    std::vector<const char *> values; // what the getter answers, in its order
    const char *getterName;           // null: an action, which has nothing to read
    VendorGetter get;
    const char *setterName; // null: the control cannot be written
    int setValues;          // values the setter takes: the getter's first ones
    ValueLimits width;      // what the value's type holds
    VendorSetter set;

    // The range getters answer the camera's range with the value: current, minimum, maximum,
    // default, step.
    bool Ranged() const;
    // Read and written: a setting, which a profile keeps (not an action).
    bool Setting() const { return get != nullptr && set != nullptr && setValues > 0; }
};

const std::vector<VendorControl> &VendorControls();
// The control of that name (letter case aside); UsageError otherwise.
const VendorControl &VendorArgument(const std::string &name);

struct VendorReading {
    const VendorControl *control = nullptr;
    std::array<int64_t, 5> values = {};

    // What value i of the setter may be: the camera's range for a ranged control, else the type's.
    ValueLimits Limits() const;
};

// Reads the control through its getter; Failure when the library answers a failure.
VendorReading ReadVendor(const VendorControl &control);
// Why values (setValues of them) cannot go to the control as it reads now; empty when they can.
std::string VendorWriteProblem(const VendorReading &reading, const int64_t *values);
// The setter; Failure when the library answers a failure.
void WriteVendor(const VendorControl &control, const int64_t *values);

// "scene-mode: mode 0", "brightness: current 128, minimum 0, maximum 255, default 128, step 1"
std::string VendorLine(const VendorReading &reading);
// "mode 0", "p1 1, p2 0, p3 0, p4 0": the values by the header's names.
std::string VendorValuesText(const VendorReading &reading);
// The row of 'controls --json' and 'vendor get --json' (README: "--json").
Json VendorJson(const VendorReading &reading);
// A row for a control that could not be read: why.
Json VendorErrorJson(const VendorControl &control, const std::string &error);

} // namespace cli
