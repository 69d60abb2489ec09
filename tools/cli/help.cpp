// The help texts: the overview and each command's usage.
#include <cstring>

#include "commands.h"
#include "console.h"
#include "errors.h"
#include "text.h"

namespace cli {

namespace {

// The overview prints in three parts: these lines, the list built from Commands(), then
// kOverviewTail, so only the command list follows the command table by itself.
constexpr const char *kOverviewHead[] = {
    "uvccam: the camera tool of uvccam.dll",
    "",
    "usage: uvccam [--camera N|PATH] [--log FILE|-] [--json] COMMAND [ARGUMENTS]",
    "",
    "commands:",
};

constexpr const char *kOverviewTail[] = {
    "",
    "options (anywhere on the line):",
    "  --camera N|PATH  the camera to open: an index that 'uvccam list' shows, or the beginning",
    "                   of its device path (\\\\?\\usb#...); default the first camera",
    "  --log FILE|-     write every line the library writes to the debugger output to FILE",
    "                   (created anew), or to stderr with '-', each with time and thread id",
    "  --json           the output as JSON, for list, info, version, formats, controls, get,",
    "                   vendor get, watch (one object per line) and doctor",
    "  --help, -h, /?   this overview; with a command, that command's usage",
    "  --version        the same as the command version",
    "",
    "numbers are whole decimal numbers with nothing before or after the digits; indices, counts",
    "and seconds take no sign, and each has a range that its command's usage gives.",
    "",
    "exit codes:",
    "  0  done",
    "  1  the library or the camera failed: one line on stderr names the export and its answer",
    "  2  a usage error (unknown command or option, missing or malformed argument, bad number):",
    "     one line on stderr says what was wrong",
};

} // namespace

// The caller picks the output through print, which gets one line per call without a line break;
// RunHelp passes Print.
void PrintOverview(void (*print)(const std::string &))
{
    for (const char *line : kOverviewHead)
        print(line);
    for (const CommandSpec &command : Commands()) {
        // Drops the first 7 characters, so "uvccam list" would become "list". This counts on Usage
        // starting with "uvccam ": a different start would lose real text, and substr throws on a
        // text shorter than 7.
        print("  " + Usage(command).substr(std::strlen("uvccam ")));
        print(std::string("        ") + command.summary);
    }
    for (const char *line : kOverviewTail)
        print(line);
}

void PrintCommandHelp(const CommandSpec &command)
{
    Print("usage: " + Usage(command));
    Print(std::string("  ") + command.summary);
    // details must not be null, since std::string is built from it; an empty text prints nothing.
    const std::string details = command.details;
    size_t start = 0;
    // "a\n\nb\n" prints "a", an empty line and "b": inner blank lines stay, but a final line break
    // adds none.
    while (start < details.size()) {
        const size_t end = details.find('\n', start);
        Print(details.substr(start, end - start));
        // On the last line find gives npos, whose end + 1 would wrap to 0 and start the text over
        // without end.
        start = end == std::string::npos ? details.size() : end + 1;
    }
    if (command.moreHelp != nullptr)
        command.moreHelp();
}

int RunHelp(const Invocation &invocation)
{
    if (invocation.arguments.empty()) {
        PrintOverview(Print);
        return 0;
    }
    size_t words = 0;
    const CommandSpec *command = FindCommand(Commands(), invocation.arguments, 0, words);
    // A command counts only when its words use up the arguments, so extra words after a known
    // command don't pass as a match.
    if (command != nullptr && words == invocation.arguments.size()) {
        PrintCommandHelp(*command);
        return 0;
    }
    // "help vendor": every command of that group.
    bool found = false;
    // The space is part of the comparison: "vendor" matches "vendor get" but not a name that
    // merely begins with the same letters.
    if (invocation.arguments.size() == 1)
        for (const CommandSpec &each : Commands())
            if (std::strncmp(each.name, (invocation.arguments[0] + " ").c_str(),
                             invocation.arguments[0].size() + 1) == 0) {
                PrintCommandHelp(each);
                found = true;
            }
    if (!found)
        throw UsageError(Format("help: no command '%s' (uvccam --help lists the commands)",
                                invocation.arguments[0].c_str()));
    return 0;
}

} // namespace cli
