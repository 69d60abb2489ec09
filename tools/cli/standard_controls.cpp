/*
 * Turns control names into library ids, reads a control into a StandardReading, and judges, writes
 * or shows values from it. A reading has three states: not supported, supported without a range,
 * and supported with one; the check, the text line and the JSON row all tell them apart. Writing
 * makes no check of its own, so a caller that wants a reason in words reads the control and asks
 * StandardWriteProblem before calling WriteStandard.
 */
#include "standard_controls.h"

#include "errors.h"
#include "library.h"
#include "platform_errors.h"
#include "text.h"

namespace cli {

const std::vector<StandardControl> &StandardControls()
{
    // Built on the first call and constant until the program ends, so pointers and references to
    // its entries, such as StandardReading::control, stay valid. Its order is the order in which
    // callers walk the controls.
    static const std::vector<StandardControl> controls = {
        {"brightness", UVCCAM_CONTROL_BRIGHTNESS},
        {"contrast", UVCCAM_CONTROL_CONTRAST},
        {"hue", UVCCAM_CONTROL_HUE},
        {"saturation", UVCCAM_CONTROL_SATURATION},
        {"sharpness", UVCCAM_CONTROL_SHARPNESS},
        {"gamma", UVCCAM_CONTROL_GAMMA},
        {"color-enable", UVCCAM_CONTROL_COLOR_ENABLE},
        {"white-balance", UVCCAM_CONTROL_WHITE_BALANCE},
        {"backlight-compensation", UVCCAM_CONTROL_BACKLIGHT_COMPENSATION},
        {"gain", UVCCAM_CONTROL_GAIN},
        {"powerline-frequency", UVCCAM_CONTROL_POWERLINE_FREQUENCY},
        {"pan", UVCCAM_CONTROL_PAN},
        {"tilt", UVCCAM_CONTROL_TILT},
        {"roll", UVCCAM_CONTROL_ROLL},
        {"zoom", UVCCAM_CONTROL_ZOOM},
        {"exposure", UVCCAM_CONTROL_EXPOSURE},
        {"iris", UVCCAM_CONTROL_IRIS},
        {"focus", UVCCAM_CONTROL_FOCUS},
        {"scan-mode", UVCCAM_CONTROL_SCAN_MODE},
        {"privacy", UVCCAM_CONTROL_PRIVACY},
    };
    return controls;
}

const StandardControl &StandardControlArgument(const std::string &name)
{
    // "Brightness" finds "brightness"; the result is the table's own entry, not a copy.
    for (const StandardControl &control : StandardControls())
        if (EqualsIgnoringCase(name, control.name))
            return control;
    throw UsageError(
        Format("no standard control '%s' ('uvccam help get' lists them)", name.c_str()));
}

bool StandardReading::RangeKnown() const
{
    // -64 to 64 with step 1 is a range, and so is 0 to 0 with step 1, which holds just the value
    // 0. All three at 0 is not, nor is a minimum above the maximum.
    return !(info.minimum == 0 && info.maximum == 0 && info.step == 0) &&
           info.minimum <= info.maximum;
}

ValueLimits StandardReading::Limits() const
{
    // Meaningful only when RangeKnown() holds; otherwise these numbers would refuse values for
    // limits the camera did not give.
    return {info.minimum, info.maximum, info.step, true};
}

StandardReading ReadStandard(const StandardControl &control)
{
    StandardReading reading;
    // Keeps the address, so the control must outlive the reading; entries of the static table do.
    reading.control = &control;
    const LibraryCall call;
    const int32_t answer = Uvccam().GetCameraControlProperty(control.id, &reading.info);
    if (answer == UVCCAM_OK) {
        reading.supported = true;
        return reading;
    }
    // The library's answer alone does not tell a missing control from a broken read. Only
    // UVCCAM_FAILED together with a platform code that means "not supported" returns a reading,
    // with supported still false; everything else goes on to LibraryFailed.
    const std::optional<uint32_t> platform = call.PlatformCode();
    if (answer == UVCCAM_FAILED && platform && IsNotSupported(*platform))
        return reading;
    LibraryFailed("GetCameraControlProperty", answer, &call);
}

std::string NotSupportedText(const char *name)
{
    return std::string(name) + ": not supported by this camera";
}

// Support is tested first because the other fields mean nothing without it. The value is checked
// in auto mode too.
std::string StandardWriteProblem(const StandardReading &reading, int64_t value, bool autoMode)
{
    if (!reading.supported)
        return "not supported by this camera";
    if (autoMode && !reading.info.autoSupported)
        return "this camera has no auto mode for it";
    // Without a range there is nothing to compare with, so the value passes here and the library's
    // answer to the write decides.
    if (!reading.RangeKnown())
        return std::string();
    const std::string problem = LimitProblem(reading.Limits(), value);
    // For a range of -64 to 64, 65 gives a text that begins "65 is" and ends with LimitProblem's
    // words; 64 gives an empty one.
    return problem.empty() ? problem
                           : Format("%lld is %s", static_cast<long long>(value), problem.c_str());
}

void WriteStandard(const StandardControl &control, int32_t value, bool autoMode)
{
    // Value and auto flag go in one call, so a caller changing only one of them has to pass the
    // other as it should remain.
    Check("SetCameraControlProperty",
          [&] { return Uvccam().SetCameraControlProperty(control.id, value, autoMode ? 1 : 0); });
}

std::string StandardLine(const StandardReading &reading)
{
    if (!reading.supported)
        return NotSupportedText(reading.control->name);
    const CameraControlInfo &info = reading.info;
    const char *mode = !info.autoSupported ? "not supported" : info.autoEnabled ? "on" : "off";
    // Step and default are left out along with the limits, since their zeros would read as real
    // settings.
    if (!reading.RangeKnown())
        return Format("%s: current %d, range not given by the camera, auto %s",
                      reading.control->name, static_cast<int>(info.currentValue), mode);
    return Format("%s: current %d, range %d to %d, step %d, default %d, auto %s",
                  reading.control->name, static_cast<int>(info.currentValue),
                  static_cast<int>(info.minimum), static_cast<int>(info.maximum),
                  static_cast<int>(info.step), static_cast<int>(info.defaultValue), mode);
}

Json StandardJson(const StandardReading &reading)
{
    const CameraControlInfo &info = reading.info;
    const bool range = reading.supported && reading.RangeKnown();
    // The default counts as part of the range: without one, all four fields become null instead of
    // a misleading 0. The keys stay the same in every state, so a reader of the JSON can rely on
    // them.
    auto ranged = [range](int32_t value) { return range ? Json(value) : Json(nullptr); };
    return {{"name", reading.control->name},
            {"kind", "standard"},
            {"supported", reading.supported},
            {"current", reading.supported ? Json(info.currentValue) : Json(nullptr)},
            {"minimum", ranged(info.minimum)},
            {"maximum", ranged(info.maximum)},
            {"step", ranged(info.step)},
            {"default", ranged(info.defaultValue)},
            {"auto", !reading.supported || !info.autoSupported
                         ? Json(nullptr)
                         : Json(info.autoEnabled ? "on" : "off")},
            {"values", nullptr},
            {"error", nullptr}};
}

} // namespace cli
