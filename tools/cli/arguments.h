// The command line: global options anywhere (--log, --camera, --json, --help, --version), one
// command of one or two words (list, vendor get), its arguments and its own options. Anything that does not fit is a
// UsageError with one line saying what.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace cli {

struct OptionSpec {
    const char *name; // "--still"
    int values;       // words that follow it
};

struct Invocation;

struct CommandSpec {
    const char *name;     // "list", "vendor get"
    const char *synopsis; // what follows the name: "NAME VALUE [auto|manual]"
    const char *summary;  // one line for the command list
    const char *details;  // the rest of its help, lines ending in '\n' ("" for none)
    int minArguments;
    int maxArguments; // -1: no limit
    std::vector<OptionSpec> options;
    int (*run)(const Invocation &);
    void (*moreHelp)() = nullptr; // help made from a table, after details
    bool json = false;            // has --json output
};

struct Invocation {
    std::string log;    // --log FILE|-, empty when not given
    std::string camera; // --camera N|PATH, empty for the first camera
    bool help = false;  // --help, -h or /?
    bool json = false;  // --json
    const CommandSpec *command = nullptr;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::vector<std::string>>> options;

    bool Has(const char *option) const;
    // The option's values; null when it was not given.
    const std::vector<std::string> *Option(const char *option) const;
};

// "uvccam NAME SYNOPSIS"
std::string Usage(const CommandSpec &command);

// args: the words after the program's name. Throws UsageError.
Invocation ParseCommandLine(const std::vector<std::string> &args,
                            const std::vector<CommandSpec> &commands);

// The command named by one or two words of args from at (for "help vendor set"); null for none.
// words: how many words the name took.
const CommandSpec *FindCommand(const std::vector<CommandSpec> &commands,
                               const std::vector<std::string> &args, size_t at, size_t &words);

} // namespace cli
