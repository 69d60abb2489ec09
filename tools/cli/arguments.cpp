/*
 * Turns the words after the program's name into an Invocation, or throws a UsageError.
 * ParseCommandLine goes once from left to right, and the order of its tests decides what a word
 * is: the end-of-options mark, help, a global option, an option of the command, the command's
 * name, and last an argument. A command's own options are known only once its name has been found,
 * so they have to come after it. Checks that need the whole line, such as the number of arguments,
 * follow the loop.
 */
#include "arguments.h"

#include <cstring>

#include "errors.h"
#include "text.h"

namespace cli {

namespace {

bool IsHelpOption(const std::string &word)
{
    return word == "--help" || word == "-h" || word == "/?";
}

// "-5" is a value (a control may take a negative one), "-" a file name (stdout).
bool LooksLikeOption(const std::string &word)
{
    return word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
}

// The second words of the commands whose name begins with first, for an error message.
std::string SecondWords(const std::vector<CommandSpec> &commands, const std::string &first)
{
    std::string words;
    for (const CommandSpec &command : commands) {
        const char *space = std::strchr(command.name, ' ');
        // The whole of first is compared with the name up to its space, so "vendor" finds "vendor
        // get" but "ven" finds nothing.
        if (space != nullptr && first.compare(0, std::string::npos, command.name,
                                              static_cast<size_t>(space - command.name)) == 0)
            words += (words.empty() ? "" : ", ") + std::string(space + 1);
    }
    return words;
}

// An empty into means the option was not given yet, which is why an empty value is refused: a
// second use could not be told from the first. The next word is taken whatever it looks like, and
// i is left on it so that the caller's loop goes on behind it.
void TakeValue(const std::vector<std::string> &args, size_t &i, std::string &into)
{
    const std::string &option = args[i];
    if (!into.empty())
        throw UsageError(option + " is given twice");
    if (i + 1 >= args.size() || args[i + 1].empty())
        throw UsageError(option + " needs a value");
    into = args[++i];
}

const OptionSpec *FindOption(const CommandSpec &command, const std::string &word)
{
    for (const OptionSpec &option : command.options)
        if (word == option.name)
            return &option;
    return nullptr;
}

} // namespace

bool Invocation::Has(const char *option) const
{
    return Option(option) != nullptr;
}

// A given option without values yields a pointer to an empty vector, not null, and Has depends on
// that. The pointer goes into options and lasts no longer than the entry there.
const std::vector<std::string> *Invocation::Option(const char *option) const
{
    for (const auto &[name, values] : options)
        if (name == option)
            return &values;
    return nullptr;
}

std::string Usage(const CommandSpec &command)
{
    std::string usage = std::string("uvccam ") + command.name;
    if (command.synopsis[0] != '\0')
        usage += std::string(" ") + command.synopsis;
    return usage;
}

const CommandSpec *FindCommand(const std::vector<CommandSpec> &commands,
                               const std::vector<std::string> &args, size_t at, size_t &words)
{
    if (at >= args.size())
        return nullptr;
    // words stays as it was when nothing matches. A quoted "vendor get" arrives as one word, so it
    // matches here and counts as 1.
    for (const CommandSpec &command : commands)
        if (args[at] == command.name) {
            words = 1;
            return &command;
        }
    if (at + 1 < args.size()) {
        const std::string two = args[at] + " " + args[at + 1];
        for (const CommandSpec &command : commands)
            if (two == command.name) {
                words = 2;
                return &command;
            }
    }
    return nullptr;
}

// The result points into commands, so that vector must outlive it, unchanged.
Invocation ParseCommandLine(const std::vector<std::string> &args,
                            const std::vector<CommandSpec> &commands)
{
    Invocation invocation;
    bool optionsEnded = false;
    bool version = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &word = args[i];
        if (!optionsEnded && word == "--") {
            // Only option handling ends here: the next word can still name the command, and a file
            // name such as -x.jpg can follow.
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && IsHelpOption(word)) {
            invocation.help = true;
            continue;
        }
        if (!optionsEnded && word == "--log") {
            TakeValue(args, i, invocation.log);
            continue;
        }
        if (!optionsEnded && word == "--camera") {
            TakeValue(args, i, invocation.camera);
            continue;
        }
        if (!optionsEnded && (word == "--json" || word == "--version")) {
            bool &flag = word == "--json" ? invocation.json : version;
            if (flag)
                throw UsageError(word + " is given twice");
            flag = true;
            continue;
        }
        if (!optionsEnded && LooksLikeOption(word)) {
            const OptionSpec *option =
                invocation.command != nullptr ? FindOption(*invocation.command, word) : nullptr;
            if (option == nullptr)
                throw UsageError(
                    invocation.command != nullptr
                        ? Format("%s: unknown option '%s' (usage: %s)", invocation.command->name,
                                 word.c_str(), Usage(*invocation.command).c_str())
                        : Format("unknown option '%s' (uvccam --help lists the options)",
                                 word.c_str()));
            if (invocation.Has(option->name))
                throw UsageError(word + " is given twice");
            // i + values is the index of the last value: with 6 words and --format at 2, its 3
            // values end at 5 and fit; at 3 they would need index 6.
            if (i + static_cast<size_t>(option->values) >= args.size())
                throw UsageError(Format("%s: %s needs %d value%s (usage: %s)",
                                        invocation.command->name, word.c_str(), option->values,
                                        option->values == 1 ? "" : "s",
                                        Usage(*invocation.command).c_str()));
            std::vector<std::string> values(args.begin() + static_cast<long>(i) + 1,
                                            args.begin() + static_cast<long>(i) + 1 +
                                                option->values);
            invocation.options.emplace_back(option->name, std::move(values));
            i += static_cast<size_t>(option->values);
            continue;
        }
        if (invocation.command == nullptr) {
            size_t words = 0;
            invocation.command = FindCommand(commands, args, i, words);
            if (invocation.command == nullptr) {
                const std::string second = SecondWords(commands, word);
                throw UsageError(
                    second.empty()
                        ? Format("unknown command '%s' (uvccam --help lists the commands)",
                                 word.c_str())
                        : Format("%s needs one of: %s", word.c_str(), second.c_str()));
            }
            // A two-word name takes one word more than the loop's own step.
            i += words - 1;
            continue;
        }
        invocation.arguments.push_back(word);
    }
    // Help skips the checks below, so command may be null here and arguments may be missing;
    // errors found in the loop have already been thrown.
    if (invocation.help)
        return invocation;
    if (version) {
        size_t words = 0;
        const CommandSpec *versionCommand = FindCommand(commands, {"version"}, 0, words);
        // Both pointers go into commands, so "version --version" passes while "list --version"
        // does not.
        if (invocation.command != nullptr && invocation.command != versionCommand)
            throw UsageError(Format("--version is a command of its own, not an option of %s",
                                    invocation.command->name));
        invocation.command = versionCommand;
    }
    if (invocation.command == nullptr)
        throw UsageError("no command given (uvccam --help lists the commands)");
    const CommandSpec &command = *invocation.command;
    if (invocation.json && !command.json) {
        std::string having;
        for (const CommandSpec &each : commands)
            if (each.json)
                having += (having.empty() ? "" : ", ") + std::string(each.name);
        throw UsageError(Format("%s has no --json output (these have: %s)", command.name,
                                having.c_str()));
    }
    const int count = static_cast<int>(invocation.arguments.size());
    if (count < command.minArguments)
        throw UsageError(Format("%s: missing argument (usage: %s)", command.name,
                                Usage(command).c_str()));
    // Arguments count from 0, so the one at maxArguments is the first too many: with a limit of 1,
    // "a b" names b.
    if (command.maxArguments >= 0 && count > command.maxArguments)
        throw UsageError(Format("%s: unexpected argument '%s' (usage: %s)", command.name,
                                invocation.arguments[static_cast<size_t>(command.maxArguments)].c_str(),
                                Usage(command).c_str()));
    return invocation;
}

} // namespace cli
