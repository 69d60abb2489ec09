// The camera's standard controls (GetCameraControlProperty), by name: the table, one control's
// reading, the checks of a value against the camera's own range, and how a reading is shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json_output.h"
#include "numbers.h"
#include "uvccam.h"

namespace cli {

struct StandardControl {
    const char *name;
    int32_t id;
};

const std::vector<StandardControl> &StandardControls();
// The control of that name (letter case aside); UsageError otherwise.
const StandardControl &StandardControlArgument(const std::string &name);

struct StandardReading {
    const StandardControl *control = nullptr;
    bool supported = false;
    CameraControlInfo info = {};

    // The library answers 0 also when the camera gave no range (then only the current value and
    // the auto state are read): the range is all zeros then.
    bool RangeKnown() const;
    ValueLimits Limits() const;
};

// Reads the control. A control the camera does not support (the platform's code in the library's
// lines says so) reads as not supported; any other failure is a Failure.
StandardReading ReadStandard(const StandardControl &control);
// "roll: not supported by this camera"
std::string NotSupportedText(const char *name);

// Why value (in auto mode when autoMode) cannot go to the control as it reads now; empty when it
// can. A control the camera does not support has no value to take.
std::string StandardWriteProblem(const StandardReading &reading, int64_t value, bool autoMode);
// SetCameraControlProperty; Failure when the library answers a failure.
void WriteStandard(const StandardControl &control, int32_t value, bool autoMode);

// "brightness: current 0, range -64 to 64, step 1, default 0, auto not supported"
std::string StandardLine(const StandardReading &reading);
// The row of 'controls --json' and 'get --json' (README: "--json").
Json StandardJson(const StandardReading &reading);

} // namespace cli
