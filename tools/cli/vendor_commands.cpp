// vendor list, vendor get, vendor set: the camera's extension-unit controls by name. Each row
// names its values as the header's parameters name them.
#include <climits>
#include <functional>

#include "commands.h"
#include "console.h"
#include "errors.h"
#include "library.h"
#include "numbers.h"
#include "session.h"
#include "text.h"

namespace cli {

namespace {

using Getter = std::function<int32_t(int64_t *values)>;
using Setter = std::function<int32_t(const int64_t *values)>;

struct ValueWidth {
    int64_t minimum;
    int64_t maximum;
};
constexpr ValueWidth kByte = {0, UINT8_MAX};
constexpr ValueWidth kWord = {0, UINT16_MAX};
constexpr ValueWidth kInt32 = {INT32_MIN, INT32_MAX};

struct VendorControl {
    const char *name;
    std::vector<const char *> values; // what the getter answers, in its order
    const char *getterName;            // null: the control cannot be read
    Getter get;
    const char *setterName;            // null: the control cannot be written
    int setValues;                     // values the setter takes
    ValueWidth width;
    Setter set;
};

// The range getters' five values in the camera's reply order.
const std::vector<const char *> kRangeValues = {"current", "minimum", "maximum", "default", "step"};

// The rows name the exports as members of Library, so the table exists before the library is
// loaded (the help lists it) and calls what is loaded.
template <typename T>
Getter Range(int32_t (*Library::*fn)(T *, T *, T *, T *, T *))
{
    return [fn](int64_t *out) {
        T v[5] = {};
        const int32_t answer = (Uvccam().*fn)(&v[0], &v[1], &v[2], &v[3], &v[4]);
        for (int i = 0; i < 5; ++i)
            out[i] = v[i];
        return answer;
    };
}

template <typename T>
Getter One(int32_t (*Library::*fn)(T *))
{
    return [fn](int64_t *out) {
        T v = {};
        const int32_t answer = (Uvccam().*fn)(&v);
        out[0] = v;
        return answer;
    };
}

template <typename T>
Setter SetOne(int32_t (*Library::*fn)(T))
{
    return [fn](const int64_t *in) { return (Uvccam().*fn)(static_cast<T>(in[0])); };
}

const std::vector<VendorControl> &VendorControls()
{
    static const std::vector<VendorControl> controls = {
        {"brightness", kRangeValues, "GetBrightness", Range(&Library::GetBrightness), "SetBrightness", 1,
         kByte, SetOne(&Library::SetBrightness)},
        {"contrast", kRangeValues, "GetContrast", Range(&Library::GetContrast), "SetContrast", 1, kByte,
         SetOne(&Library::SetContrast)},
        {"saturation", kRangeValues, "GetSaturation", Range(&Library::GetSaturation), "SetSaturation", 1,
         kByte, SetOne(&Library::SetSaturation)},
        {"sharpness", kRangeValues, "GetSharpness", Range(&Library::GetSharpness), "SetSharpness", 1,
         kByte, SetOne(&Library::SetSharpness)},
        {"gain", kRangeValues, "GetGain", Range(&Library::GetGain), "SetGain", 1, kByte, SetOne(&Library::SetGain)},
        {"gamma", kRangeValues, "GetGamma", Range(&Library::GetGamma), "SetGamma", 1, kWord,
         SetOne(&Library::SetGamma)},
        {"white-balance", kRangeValues, "GetWhiteBalance", Range(&Library::GetWhiteBalance),
         "SetWhiteBalance", 1, kWord, SetOne(&Library::SetWhiteBalance)},
        {"exposure", kRangeValues, "GetExposure", Range(&Library::GetExposure), "SetExposure", 1, kInt32,
         SetOne(&Library::SetExposure)},
        {"auto-exposure", {"state"}, "GetAutoExposure", One(&Library::GetAutoExposure), "SetAutoExposure",
         1, kByte, SetOne(&Library::SetAutoExposure)},
        {"auto-white-balance", {"state"}, "GetAutoWhiteBalance", One(&Library::GetAutoWhiteBalance),
         "SetAutoWhiteBalance", 1, kByte, SetOne(&Library::SetAutoWhiteBalance)},
        {"led-brightness", {"value"}, "GetLEDBrightness", One(&Library::GetLEDBrightness),
         "SetLEDBrightness", 1, kByte, SetOne(&Library::SetLEDBrightness)},
        {"led-state", {"state"}, "GetLEDCurrentState", One(&Library::GetLEDCurrentState),
         "SetLEDCurrentState", 1, kByte, SetOne(&Library::SetLEDCurrentState)},
        {"game-mode", {"mode"}, "GetGameMode", One(&Library::GetGameMode), "SetGameMode", 1, kByte,
         SetOne(&Library::SetGameMode)},
        {"scene-mode", {"mode"}, "GetOrlaCamSceneMode", One(&Library::GetOrlaCamSceneMode),
         "SetOrlaCamSceneMode", 1, kByte, SetOne(&Library::SetOrlaCamSceneMode)},
        {"effects-mode", {"mode"}, "GetOrlaCamEffectsMode", One(&Library::GetOrlaCamEffectsMode),
         "SetOrlaCamEffectsMode", 1, kByte, SetOne(&Library::SetOrlaCamEffectsMode)},
        {"denoise", {"value"}, "GetOrlaCamDenoiseValue", One(&Library::GetOrlaCamDenoiseValue),
         "SetOrlaCamDenoiseValue", 1, kByte, SetOne(&Library::SetOrlaCamDenoiseValue)},
        {"flip", {"mode"}, "GetOrlaCamFlipMode", One(&Library::GetOrlaCamFlipMode), "SetOrlaCamFlipMode", 1,
         kByte, SetOne(&Library::SetOrlaCamFlipMode)},
        {"exposure-roi", {"p1", "p2", "p3", "p4"}, "GetOrlaCamExpRoiMode",
         [](int64_t *out) {
             uint8_t p[4] = {};
             const int32_t answer = Uvccam().GetOrlaCamExpRoiMode(&p[0], &p[1], &p[2], &p[3]);
             for (int i = 0; i < 4; ++i)
                 out[i] = p[i];
             return answer;
         },
         "SetOrlaCamExpRoiMode", 4, kByte,
         [](const int64_t *in) {
             return Uvccam().SetOrlaCamExpRoiMode(static_cast<uint8_t>(in[0]), static_cast<uint8_t>(in[1]),
                       static_cast<uint8_t>(in[2]), static_cast<uint8_t>(in[3]));
         }},
        {"exposure-compensation", {"value"}, "GetOrlaCamExposureCompensation",
         One(&Library::GetOrlaCamExposureCompensation), "SetOrlaCamExposureCompensation", 1, kInt32,
         SetOne(&Library::SetOrlaCamExposureCompensation)},
        {"frame-rate", {"v1", "v2"}, "GetOrlaCamFrameRateControlVal",
         [](int64_t *out) {
             uint8_t v[2] = {};
             const int32_t answer = Uvccam().GetOrlaCamFrameRateControlVal(&v[0], &v[1]);
             out[0] = v[0];
             out[1] = v[1];
             return answer;
         },
         "SetOrlaCamFrameRateControlVal", 1, kByte, SetOne(&Library::SetOrlaCamFrameRateControlVal)},
        {"anti-flicker", {"mode"}, "GetOrlaAntiFlickerMode", One(&Library::GetOrlaAntiFlickerMode),
         "SetOrlaAntiFlickerMode", 1, kByte, SetOne(&Library::SetOrlaAntiFlickerMode)},
        {"burst-length", {"length"}, "GetOrlaCamBurstLength", One(&Library::GetOrlaCamBurstLength),
         "SetOrlaCamBurstLength", 1, kByte, SetOne(&Library::SetOrlaCamBurstLength)},
        {"save-settings", {}, nullptr, nullptr, "SetSaveCameraSettings", 0, kByte,
         [](const int64_t *) { return Uvccam().SetSaveCameraSettings(); }},
        {"restore-default", {}, nullptr, nullptr, "RestoreDefault", 0, kByte,
         [](const int64_t *) { return Uvccam().RestoreDefault(); }},
    };
    return controls;
}

const VendorControl &VendorArgument(const std::string &name)
{
    for (const VendorControl &control : VendorControls())
        if (EqualsIgnoringCase(name, control.name))
            return control;
    throw UsageError(Format("no vendor control '%s' ('uvccam vendor list' shows them)",
                            name.c_str()));
}

// "scene-mode: mode 0"; Failure naming the getter when the camera answers a failure.
std::string ReadControl(const VendorControl &control)
{
    int64_t values[5] = {};
    Check(control.getterName, control.get(values));
    std::string line = std::string(control.name) + ":";
    for (size_t i = 0; i < control.values.size(); ++i)
        line += Format("%s %s %lld", i == 0 ? "" : ",", control.values[i],
                       static_cast<long long>(values[i]));
    return line;
}

} // namespace

void PrintVendorControls()
{
    Print("  the vendor controls, and what 'vendor set' takes and 'vendor get' answers:");
    for (const VendorControl &control : VendorControls()) {
        std::string takes = control.setValues == 0
                                ? std::string("no value")
                                : Format("%d value%s from %lld to %lld", control.setValues,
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
    int failed = 0;
    for (const VendorControl &control : VendorControls()) {
        if (control.get == nullptr) {
            Print(Format("%s: (an action: 'uvccam vendor set %s')", control.name, control.name));
            continue;
        }
        try {
            Print(ReadControl(control));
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
    const VendorControl &control = VendorArgument(invocation.arguments[0]);
    if (control.get == nullptr)
        throw UsageError(Format("vendor get: %s is an action, not a value (use 'uvccam vendor set "
                                "%s')",
                                control.name, control.name));
    Session session(invocation.camera, CameraNeed::Required, false);
    session.RequireVendorChannel();
    Print(ReadControl(control));
    return 0;
}

int RunVendorSet(const Invocation &invocation)
{
    const VendorControl &control = VendorArgument(invocation.arguments[0]);
    const size_t given = invocation.arguments.size() - 1;
    if (given != static_cast<size_t>(control.setValues))
        throw UsageError(Format("vendor set %s takes %d value%s, not %u", control.name,
                                control.setValues, control.setValues == 1 ? "" : "s",
                                static_cast<unsigned>(given)));
    int64_t values[4] = {};
    for (size_t i = 0; i < given; ++i)
        values[i] = IntegerArgument(invocation.arguments[i + 1],
                                    Format("a %s value", control.name).c_str(),
                                    control.width.minimum, control.width.maximum);
    Session session(invocation.camera, CameraNeed::Required, false);
    session.RequireVendorChannel();
    Check(control.setterName, control.set(values));
    // Read back through the getter: what the camera holds now.
    Print(control.get != nullptr ? ReadControl(control) : std::string(control.name) + ": done");
    return 0;
}

} // namespace cli
