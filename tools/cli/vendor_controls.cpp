/*
 * Describes the camera's vendor controls in one table and reads, checks, writes and prints them
 * through it. Rows hold value names, the width of the type and callables that reach the library
 * through Uvccam() when a control is used. A reading keeps a pointer to its row beside the raw
 * values, and the text, JSON and limit functions interpret those values by position. Writing
 * doesn't check limits by itself: the caller does that first, against the row's width and, for
 * ranged controls, against a reading.
 */
#include "vendor_controls.h"

#include <climits>

#include "errors.h"
#include "library.h"
#include "text.h"

namespace cli {

namespace {

// Minimum, maximum, a step of 0, then a flag that Limits() sets to true for a range taken from the
// camera. Typed values are checked against these bounds before a setter narrows them.
constexpr ValueLimits kByte = {0, UINT8_MAX, 0, false};
constexpr ValueLimits kWord = {0, UINT16_MAX, 0, false};
constexpr ValueLimits kInt32 = {INT32_MIN, INT32_MAX, 0, false};

// The range getters' five values in the camera's reply order.
const std::vector<const char *> kRangeValues = {"current", "minimum", "maximum", "default", "step"};

// The rows name the exports as members of Library, so the table exists before the library is
// loaded (the help lists it) and calls what is loaded.
template <typename T> VendorGetter Range(int32_t (*Library::*fn)(T *, T *, T *, T *, T *))
{
    return [fn](int64_t *out) {
        T v[5] = {};
        const int32_t answer = (Uvccam().*fn)(&v[0], &v[1], &v[2], &v[3], &v[4]);
        // The export fills variables of type T, which widen here with their sign kept. They are
        // copied whatever the answer is, so it must be judged before out is used.
        for (int i = 0; i < 5; ++i)
            out[i] = v[i];
        return answer;
    };
}

template <typename T> VendorGetter One(int32_t (*Library::*fn)(T *))
{
    return [fn](int64_t *out) {
        T v = {};
        const int32_t answer = (Uvccam().*fn)(&v);
        out[0] = v;
        return answer;
    };
}

template <typename T> VendorSetter SetOne(int32_t (*Library::*fn)(T))
{
    // The cast drops the high bits of a value too large for T, such as 300 becoming 44 in a byte,
    // so in[0] must have been checked against the row's width first.
    return [fn](const int64_t *in) { return (Uvccam().*fn)(static_cast<T>(in[0])); };
}

} // namespace

const std::vector<VendorControl> &VendorControls()
{
    // Built once, on the first call, and kept until the program ends, so references to rows stay
    // valid. The help and the list show the rows in this order. Rows without a getter are actions
    // and take no value.
    static const std::vector<VendorControl> controls = {
        {"brightness", kRangeValues, "GetBrightness", Range(&Library::GetBrightness),
         "SetBrightness", 1, kByte, SetOne(&Library::SetBrightness)},
        {"contrast", kRangeValues, "GetContrast", Range(&Library::GetContrast), "SetContrast", 1,
         kByte, SetOne(&Library::SetContrast)},
        {"saturation", kRangeValues, "GetSaturation", Range(&Library::GetSaturation),
         "SetSaturation", 1, kByte, SetOne(&Library::SetSaturation)},
        {"sharpness", kRangeValues, "GetSharpness", Range(&Library::GetSharpness), "SetSharpness",
         1, kByte, SetOne(&Library::SetSharpness)},
        {"gain", kRangeValues, "GetGain", Range(&Library::GetGain), "SetGain", 1, kByte,
         SetOne(&Library::SetGain)},
        {"gamma", kRangeValues, "GetGamma", Range(&Library::GetGamma), "SetGamma", 1, kWord,
         SetOne(&Library::SetGamma)},
        {"white-balance", kRangeValues, "GetWhiteBalance", Range(&Library::GetWhiteBalance),
         "SetWhiteBalance", 1, kWord, SetOne(&Library::SetWhiteBalance)},
        {"exposure", kRangeValues, "GetExposure", Range(&Library::GetExposure), "SetExposure", 1,
         kInt32, SetOne(&Library::SetExposure)},
        {"auto-exposure",
         {"state"},
         "GetAutoExposure",
         One(&Library::GetAutoExposure),
         "SetAutoExposure",
         1,
         kByte,
         SetOne(&Library::SetAutoExposure)},
        {"auto-white-balance",
         {"state"},
         "GetAutoWhiteBalance",
         One(&Library::GetAutoWhiteBalance),
         "SetAutoWhiteBalance",
         1,
         kByte,
         SetOne(&Library::SetAutoWhiteBalance)},
        {"led-brightness",
         {"value"},
         "GetLEDBrightness",
         One(&Library::GetLEDBrightness),
         "SetLEDBrightness",
         1,
         kByte,
         SetOne(&Library::SetLEDBrightness)},
        {"led-state",
         {"state"},
         "GetLEDCurrentState",
         One(&Library::GetLEDCurrentState),
         "SetLEDCurrentState",
         1,
         kByte,
         SetOne(&Library::SetLEDCurrentState)},
        {"game-mode",
         {"mode"},
         "GetGameMode",
         One(&Library::GetGameMode),
         "SetGameMode",
         1,
         kByte,
         SetOne(&Library::SetGameMode)},
        {"scene-mode",
         {"mode"},
         "GetOrlaCamSceneMode",
         One(&Library::GetOrlaCamSceneMode),
         "SetOrlaCamSceneMode",
         1,
         kByte,
         SetOne(&Library::SetOrlaCamSceneMode)},
        {"effects-mode",
         {"mode"},
         "GetOrlaCamEffectsMode",
         One(&Library::GetOrlaCamEffectsMode),
         "SetOrlaCamEffectsMode",
         1,
         kByte,
         SetOne(&Library::SetOrlaCamEffectsMode)},
        {"denoise",
         {"value"},
         "GetOrlaCamDenoiseValue",
         One(&Library::GetOrlaCamDenoiseValue),
         "SetOrlaCamDenoiseValue",
         1,
         kByte,
         SetOne(&Library::SetOrlaCamDenoiseValue)},
        {"flip",
         {"mode"},
         "GetOrlaCamFlipMode",
         One(&Library::GetOrlaCamFlipMode),
         "SetOrlaCamFlipMode",
         1,
         kByte,
         SetOne(&Library::SetOrlaCamFlipMode)},
        {"exposure-roi",
         {"p1", "p2", "p3", "p4"},
         "GetOrlaCamExpRoiMode",
         [](int64_t *out) {
             uint8_t p[4] = {};
             const int32_t answer = Uvccam().GetOrlaCamExpRoiMode(&p[0], &p[1], &p[2], &p[3]);
             for (int i = 0; i < 4; ++i)
                 out[i] = p[i];
             return answer;
         },
         "SetOrlaCamExpRoiMode",
         4,
         kByte,
         [](const int64_t *in) {
             return Uvccam().SetOrlaCamExpRoiMode(
                 static_cast<uint8_t>(in[0]), static_cast<uint8_t>(in[1]),
                 static_cast<uint8_t>(in[2]), static_cast<uint8_t>(in[3]));
         }},
        {"exposure-compensation",
         {"value"},
         "GetOrlaCamExposureCompensation",
         One(&Library::GetOrlaCamExposureCompensation),
         "SetOrlaCamExposureCompensation",
         1,
         kInt32,
         SetOne(&Library::SetOrlaCamExposureCompensation)},
        {"frame-rate",
         {"v1", "v2"},
         "GetOrlaCamFrameRateControlVal",
         [](int64_t *out) {
             // Two values are read while the setter takes one, so the number of value names and
             // setValues must not be taken for each other.
             uint8_t v[2] = {};
             const int32_t answer = Uvccam().GetOrlaCamFrameRateControlVal(&v[0], &v[1]);
             out[0] = v[0];
             out[1] = v[1];
             return answer;
         },
         "SetOrlaCamFrameRateControlVal",
         1,
         kByte,
         SetOne(&Library::SetOrlaCamFrameRateControlVal)},
        {"anti-flicker",
         {"mode"},
         "GetOrlaAntiFlickerMode",
         One(&Library::GetOrlaAntiFlickerMode),
         "SetOrlaAntiFlickerMode",
         1,
         kByte,
         SetOne(&Library::SetOrlaAntiFlickerMode)},
        {"burst-length",
         {"length"},
         "GetOrlaCamBurstLength",
         One(&Library::GetOrlaCamBurstLength),
         "SetOrlaCamBurstLength",
         1,
         kByte,
         SetOne(&Library::SetOrlaCamBurstLength)},
        {"save-settings",
         {},
         nullptr,
         nullptr,
         "SetSaveCameraSettings",
         0,
         kByte,
         [](const int64_t *) { return Uvccam().SetSaveCameraSettings(); }},
        {"restore-default",
         {},
         nullptr,
         nullptr,
         "RestoreDefault",
         0,
         kByte,
         [](const int64_t *) { return Uvccam().RestoreDefault(); }},
    };
    return controls;
}

bool VendorControl::Ranged() const
{
    // Compares the name pointers one by one. Rows built from kRangeValues hold the same pointers,
    // but a row that spelled out the same five literals might not match, so a new ranged row must
    // use the constant.
    return values == kRangeValues;
}

const VendorControl &VendorArgument(const std::string &name)
{
    // ASCII case is ignored, so "Gain" finds gain. The first match wins, which would hide a second
    // row of the same name.
    for (const VendorControl &control : VendorControls())
        if (EqualsIgnoringCase(name, control.name))
            return control;
    throw UsageError(
        Format("no vendor control '%s' ('uvccam vendor list' shows them)", name.c_str()));
}

// On a byte control, current 10, minimum 0, maximum 100, default 50 and step 5 give 0 to 100 with
// step 5. A maximum of 300 would fall back to the width, 0 to 255.
ValueLimits VendorReading::Limits() const
{
    // A range whose ends are out of order or beyond the type is not the camera's to go by.
    if (control->Ranged() && values[1] <= values[2] && values[1] >= control->width.minimum &&
        values[2] <= control->width.maximum)
        return {values[1], values[2], values[4], true};
    return control->width;
}

VendorReading ReadVendor(const VendorControl &control)
{
    VendorReading reading;
    // The reading points at the row without owning it, so the control must outlive it, as table
    // rows do. It must also have a getter, which RunVendorList and RunVendorGet test before they
    // call this.
    reading.control = &control;
    Check(control.getterName, [&] { return control.get(reading.values.data()); });
    return reading;
}

std::string VendorWriteProblem(const VendorReading &reading, const int64_t *values)
{
    const ValueLimits limits = reading.Limits();
    // Runs over setValues, not over the five values of the reading, so a ranged control has its
    // one new value checked. The first problem found is the answer, and an empty string means
    // there is none.
    for (int i = 0; i < reading.control->setValues; ++i) {
        const std::string problem = LimitProblem(limits, values[i]);
        if (!problem.empty())
            return Format("%lld is %s", static_cast<long long>(values[i]), problem.c_str());
    }
    return std::string();
}

// values must hold setValues entries already checked for range, since the setters cast them
// without a test.
void WriteVendor(const VendorControl &control, const int64_t *values)
{
    Check(control.setterName, [&] { return control.set(values); });
}

std::string VendorValuesText(const VendorReading &reading)
{
    std::string text;
    for (size_t i = 0; i < reading.control->values.size(); ++i)
        text += Format("%s%s %lld", i == 0 ? "" : ", ", reading.control->values[i],
                       static_cast<long long>(reading.values[i]));
    return text;
}

std::string VendorLine(const VendorReading &reading)
{
    return std::string(reading.control->name) + ": " + VendorValuesText(reading);
}

Json VendorJson(const VendorReading &reading)
{
    const VendorControl &control = *reading.control;
    const bool ranged = control.Ranged();
    // Controls without a range get null, as the slots past their own values have no meaning.
    // Ranged ones show the numbers as the camera gave them, not the fallback of Limits().
    auto ranged_value = [&](size_t i) { return ranged ? Json(reading.values[i]) : Json(nullptr); };
    Json values = Json::object();
    for (size_t i = 0; i < control.values.size(); ++i)
        values[control.values[i]] = reading.values[i];
    // "current" is null for several values without a range, as with exposure-roi, because no
    // single one stands for the control. They are found under "values" by name.
    return {
        {"name", control.name},
        {"kind", "vendor"},
        {"supported", true},
        {"current", control.values.size() == 1 || ranged ? Json(reading.values[0]) : Json(nullptr)},
        {"minimum", ranged_value(1)},
        {"maximum", ranged_value(2)},
        {"step", ranged_value(4)},
        {"default", ranged_value(3)},
        {"auto", nullptr},
        {"values", values},
        {"error", nullptr}};
}

Json VendorErrorJson(const VendorControl &control, const std::string &error)
{
    // Has the same keys as VendorJson, so a reader of the output can handle both alike and tell
    // them apart by "supported".
    return {{"name", control.name}, {"kind", "vendor"},   {"supported", false},
            {"current", nullptr},   {"minimum", nullptr}, {"maximum", nullptr},
            {"step", nullptr},      {"default", nullptr}, {"auto", nullptr},
            {"values", nullptr},    {"error", error}};
}

} // namespace cli
