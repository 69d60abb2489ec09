/*
 * Holds the tool's commands as one constant table that drives the parsing. The parser looks up a
 * row by the command's name, checks options and argument count against it and keeps a pointer to
 * it in the Invocation, which is also what the row's run function takes. The synopsis is text for
 * people and is not parsed, so it and the numbers and options beside it have to be changed
 * together. It may be empty but not null, because Usage reads its first character.
 */
#include "commands.h"

namespace cli {

// The table is built once, on the first call, and lives until the program ends.
// Invocation::command points at one of its rows, so callers should keep the reference and not copy
// the vector: a pointer into a copy would dangle once the copy is gone.
const std::vector<CommandSpec> &Commands()
{
    // The fields go by position: name, synopsis, summary, details, least and most arguments,
    // options, run, moreHelp, json. A row that wants json without moreHelp must therefore write
    // nullptr between them. Options are not counted as arguments: "still" has limits 1 and 1, so
    // "still a.jpg --count 3" passes with the one argument a.jpg, while the 3 goes to --count
    // because that option takes 1 word. "set" has 2 and 3, so "set NAME" is refused and "set NAME
    // -5 auto" passes. "help" allows 2 because a command's name may be two words, as in "help
    // vendor set".
    static const std::vector<CommandSpec> commands = {
        {"help", "[COMMAND]", "this overview, or one command's usage", "", 0, 2, {}, RunHelp},
        {"list", "", "the attached supported cameras: index, name, device path", "", 0, 0, {},
         RunList, nullptr, true},
        {"info", "", "open a camera: name, path, firmware version, unique id, vendor channel", "",
         0, 0, {}, RunInfo, nullptr, true},
        {"version", "",
         "the versions and flavours (x86, x64) of uvccam.exe and uvccam.dll, and the header's",
         "  'uvccam --version' is the same.\n", 0, 0, {}, RunVersion, nullptr, true},
        {"formats", "[--still]", "the formats of the video pin (or the still pin), current marked *",
         "", 0, 0, {{"--still", 0}}, RunFormats, nullptr, true},
        {"format set", "FMT WxH FPS [--still]",
         "select a format of the video pin (or the still pin) and show the one in force",
         "  FMT is MJPG, YUY2 or UYVY; WxH a frame size such as 640x480; FPS whole frames per\n"
         "  second from 1 to 1000. The camera keeps the format while this command has it open:\n"
         "  preview, stream and still take --format to run in one.\n",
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
         1, 1, {}, RunControlGet, PrintStandardControls, true},
        {"set", "NAME VALUE [auto|manual]",
         "set a standard control (manual unless auto is given) and read it back",
         "  VALUE is a whole number, which may be negative, inside the camera's range.\n", 2, 3,
         {}, RunControlSet, PrintStandardControls},
        {"controls", "", "every standard and vendor control: current, range, step, default, auto",
         "  A control the camera does not support is marked so; the vendor controls are named\n"
         "  'vendor NAME', with their values as the header names them.\n",
         0, 0, {}, RunControls, nullptr, true},
        {"vendor list", "", "every vendor control of the camera with its current values", "", 0, 0,
         {}, RunVendorList},
        {"vendor get", "NAME", "one vendor control's values, named as the header names them",
         "  'uvccam help vendor set' lists the controls.\n", 1, 1, {}, RunVendorGet, nullptr,
         true},
        {"vendor set", "NAME [VALUE...]", "set a vendor control and read it back",
         "  The camera's answer is read back through the control's getter and shown.\n", 1, 5, {},
         RunVendorSet, PrintVendorControls},
        {"profile save", "FILE",
         "write every writable standard and vendor control, and the camera's identity, to FILE",
         "  FILE is JSON (README: \"Profiles\"); it is replaced only by a whole new profile.\n", 1,
         1, {}, RunProfileSave},
        {"profile load", "FILE [--dry-run]",
         "write a saved profile's controls to the camera: those that differ from its own",
         "  The whole file is checked before anything is written: a malformed one changes nothing.\n"
         "  A value outside the camera's range, a control it lacks or another firmware is said,\n"
         "  and the rest is loaded (exit code 1 when anything was left out). --dry-run shows what\n"
         "  would change and writes nothing.\n",
         1, 1, {{"--dry-run", 0}}, RunProfileLoad},
        {"preview", "[--seconds S] [--format FMT WxH FPS] [--fps]",
         "show the preview in a window for S seconds (default 5; 0: until closed)",
         "  Ctrl+C or closing the window ends it early, with the camera closed cleanly.\n"
         "  --format selects the video pin's format first; --fps prints the frame rate once a\n"
         "  second and a summary at the end (below).\n",
         0, 0, {{"--seconds", 1}, {"--format", 3}, {"--fps", 0}}, RunPreview, PrintRateHelp},
        {"stream", "[--seconds S] [--format FMT WxH FPS]",
         "run the camera's stream without a window: the frame rate once a second, then a summary",
         "  S from 1 to 86400 (default 10); Ctrl+C ends it early.\n", 0, 0,
         {{"--seconds", 1}, {"--format", 3}}, RunStream, PrintRateHelp},
        {"watch", "[--seconds S] [--count N]",
         "print camera arrivals and removals as they happen, until Ctrl+C",
         "  The first camera attached (or the one --camera names) is opened, so that its own\n"
         "  removal shows as such. --seconds ends the watch after S seconds, --count after N\n"
         "  events (both from 1 to 86400). With --json, one JSON object per line.\n",
         0, 0, {{"--seconds", 1}, {"--count", 1}}, RunWatch, nullptr, true},
        {"doctor", "[--report FILE] [--write]",
         "check the machine, the library and the camera, each line with a verdict",
         "  Versions, Windows, the attached cameras, then for the chosen one: the open, its vendor\n"
         "  channel, firmware and unique id, use by another application, each capture and still\n"
         "  format in turn, every control read (and with --write written and restored), and the\n"
         "  library's whole log. --report FILE writes that report to FILE (stdout keeps the\n"
         "  checks). Exit code 1 when a check failed.\n",
         0, 0, {{"--report", 1}, {"--write", 0}}, RunDoctor, nullptr, true},
        {"demo", "FOLDER",
         "list, open, info, formats, preview, a still to FOLDER\\still.jpg, close",
         "  FOLDER\\preview.ready is written when the preview is on screen.\n", 1, 1, {}, RunDemo},
    };
    // The order of the rows shows in messages: "vendor" alone is answered with "vendor needs one
    // of: list, get, set". Names have to differ, since the first match wins, and no one-word name
    // may equal the first word of a two-word one, because one-word names are tried first:
    // "formats" can stand beside "format set", but a command "format" would take "set" as its
    // argument.
    return commands;
}

} // namespace cli
