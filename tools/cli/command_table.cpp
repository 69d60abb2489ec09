#include "commands.h"

namespace cli {

const std::vector<CommandSpec> &Commands()
{
    static const std::vector<CommandSpec> commands = {
        {"help", "[COMMAND]", "this overview, or one command's usage", "", 0, 2, {}, RunHelp},
        {"list", "", "the attached supported cameras: index, name, device path", "", 0, 0, {},
         RunList},
        {"info", "", "open a camera: name, path, firmware version, unique id, vendor channel", "",
         0, 0, {}, RunInfo},
        {"version", "", "the versions of uvccam.exe, uvccam.dll and the header they were built with",
         "", 0, 0, {}, RunVersion},
        {"formats", "[--still]", "the formats of the video pin (or the still pin), current marked *",
         "", 0, 0, {{"--still", 0}}, RunFormats},
        {"format set", "FMT WxH FPS [--still]",
         "select a format of the video pin (or the still pin) and show the one in force",
         "  FMT is MJPG, YUY2 or UYVY; WxH a frame size such as 640x480; FPS whole frames per\n"
         "  second from 1 to 1000. The camera keeps the format while this command has it open.\n",
         3, 3, {{"--still", 0}}, RunFormatSet},
        {"still", "FILE [--format FMT WxH FPS] [--count N] [--timeout S]",
         "run the preview and write N stills (default 1) as they arrive",
         "  MJPG stills are written as they come (name the file .jpg); YUY2 and UYVY stills are\n"
         "  written raw, or converted to a 24-bit bitmap when FILE ends in .bmp. With --count\n"
         "  above 1 the files are numbered: still.jpg gives still-1.jpg, still-2.jpg, ...\n"
         "  --format selects the still pin's format first. Each still must arrive within S\n"
         "  seconds (default 5, from 1 to 600); one that does not ends the command with exit 1.\n",
         1, 1, {{"--format", 3}, {"--count", 1}, {"--timeout", 1}}, RunStill},
        {"get", "NAME", "a standard control: range, step, default, current value, auto state", "",
         1, 1, {}, RunControlGet, PrintStandardControls},
        {"set", "NAME VALUE [auto|manual]",
         "set a standard control (manual unless auto is given) and read it back",
         "  VALUE is a whole number, which may be negative.\n", 2, 3, {}, RunControlSet,
         PrintStandardControls},
        {"vendor list", "", "every vendor control of the camera with its current values", "", 0, 0,
         {}, RunVendorList},
        {"vendor get", "NAME", "one vendor control's values, named as the header names them",
         "  'uvccam help vendor set' lists the controls.\n", 1, 1, {}, RunVendorGet},
        {"vendor set", "NAME [VALUE...]", "set a vendor control and read it back",
         "  The camera's answer is read back through the control's getter and shown.\n", 1, 5, {},
         RunVendorSet, PrintVendorControls},
        {"preview", "[--seconds S]",
         "show the preview in a window for S seconds (default 5; 0: until closed)",
         "  Ctrl+C or closing the window ends it early, with the camera closed cleanly.\n", 0, 0,
         {{"--seconds", 1}}, RunPreview},
        {"watch", "[--seconds S] [--count N]",
         "print camera arrivals and removals as they happen, until Ctrl+C",
         "  The first camera attached (or the one --camera names) is opened, so that its own\n"
         "  removal shows as such. --seconds ends the watch after S seconds, --count after N\n"
         "  events (both from 1 to 86400).\n",
         0, 0, {{"--seconds", 1}, {"--count", 1}}, RunWatch},
        {"demo", "FOLDER",
         "list, open, info, formats, preview, a still to FOLDER\\still.jpg, close",
         "  FOLDER\\preview.ready is written when the preview is on screen.\n", 1, 1, {}, RunDemo},
    };
    return commands;
}

} // namespace cli
