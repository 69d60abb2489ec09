// get and set: the standard controls by name.
#include <climits>
#include <cstring>

#include "commands.h"
#include "console.h"
#include "errors.h"
#include "library.h"
#include "numbers.h"
#include "session.h"
#include "text.h"

namespace cli {

namespace {

struct StandardControl {
    const char *name;
    int32_t id;
};

constexpr StandardControl kControls[] = {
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

const StandardControl &ControlArgument(const std::string &name)
{
    for (const StandardControl &control : kControls)
        if (EqualsIgnoringCase(name, control.name))
            return control;
    throw UsageError(Format("no standard control '%s' ('uvccam help get' lists them)",
                            name.c_str()));
}

void PrintControl(const StandardControl &control)
{
    CameraControlInfo info = {};
    Check("GetCameraControlProperty", Uvccam().GetCameraControlProperty(control.id, &info));
    Print(Format("%s: current %d, range %d to %d, step %d, default %d, auto %s", control.name,
                 static_cast<int>(info.currentValue), static_cast<int>(info.minimum),
                 static_cast<int>(info.maximum), static_cast<int>(info.step),
                 static_cast<int>(info.defaultValue),
                 !info.autoSupported ? "not supported" : info.autoEnabled ? "on" : "off"));
}

} // namespace

void PrintStandardControls()
{
    std::string line = "  NAME:";
    for (const StandardControl &control : kControls) {
        if (line.size() + std::strlen(control.name) + 2 > 96) {
            Print(line);
            line = "   ";
        }
        line += std::string(" ") + control.name;
    }
    Print(line);
}

int RunControlGet(const Invocation &invocation)
{
    const StandardControl &control = ControlArgument(invocation.arguments[0]);
    Session session(invocation.camera, CameraNeed::Required, false);
    PrintControl(control);
    return 0;
}

int RunControlSet(const Invocation &invocation)
{
    const std::vector<std::string> &args = invocation.arguments;
    const StandardControl &control = ControlArgument(args[0]);
    const int32_t value = static_cast<int32_t>(
        IntegerArgument(args[1], "a control's value", INT32_MIN, INT32_MAX));
    int32_t autoMode = 0;
    if (args.size() == 3) {
        if (args[2] != "auto" && args[2] != "manual")
            throw UsageError(Format("set: the mode is auto or manual, not '%s'", args[2].c_str()));
        autoMode = args[2] == "auto" ? 1 : 0;
    }
    Session session(invocation.camera, CameraNeed::Required, false);
    Check("SetCameraControlProperty",
          Uvccam().SetCameraControlProperty(control.id, value, autoMode));
    PrintControl(control);
    return 0;
}

} // namespace cli
