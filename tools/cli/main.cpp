// uvccam.exe: the camera tool, a host of uvccam.dll ('uvccam --help' lists its commands).
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "errors.h"
#include "library.h"
#include "library_log.h"
#include "session.h"
#include "text.h"
#include "version_info.h"

namespace {

// The words after the program's name, as UTF-8, from the wide command line.
std::vector<std::string> Arguments()
{
    // CommandLineToArgvW gives null when it fails. The loop then adds nothing and Run sees an
    // empty list, as if no words had been typed.
    int count = 0;
    LPWSTR *words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; words != nullptr && i < count; ++i)
        args.push_back(cli::Utf8(words[i]));
    // The pointers and the strings are one block, freed once, and only after Utf8 has converted
    // each word.
    LocalFree(words);
    return args;
}

// The command line as the log shows it. Words are joined by single spaces without quotes.
std::string Joined(const std::vector<std::string> &args)
{
    std::string line = "uvccam";
    for (const std::string &arg : args)
        line += " " + arg;
    return line;
}

// The exit code is 2 for a wrong command line, 1 for work that failed, and otherwise what the
// command returns.
int Run(const std::vector<std::string> &args)
{
    if (args.empty()) {
        cli::PrintOverview(cli::PrintStderr);
        return 2;
    }
    cli::Invocation invocation;
    try {
        invocation = cli::ParseCommandLine(args, cli::Commands());
        if (!invocation.help)
            cli::CheckCameraSelector(invocation.camera);
    } catch (const cli::UsageError &error) {
        cli::PrintError(error.what());
        return 2;
    }
    if (invocation.help) {
        if (invocation.command != nullptr)
            cli::PrintCommandHelp(*invocation.command);
        else
            cli::PrintOverview(cli::Print);
        return 0;
    }
    // From here on command is used without a null check: ParseCommandLine must give one whenever
    // help is not set.
    int code = 1;
    try {
        cli::StartLogCapture(invocation.log, Joined(args));
        cli::LogNote(cli::VersionsNote());
        cli::LogNote(cli::WindowsVersion());
        // version and doctor tell why the DLL does not load, so they load it themselves.
        if (invocation.command->run != cli::RunVersion && invocation.command->run != cli::RunDoctor)
            cli::LoadUvccam();
        code = invocation.command->run(invocation);
    } catch (const cli::UsageError &error) {
        cli::PrintError(error.what());
        code = 2;
    } catch (const cli::Failure &failure) {
        cli::PrintError(failure.what());
        code = 1;
    } catch (const std::exception &error) {
        cli::PrintError(std::string("unexpected error: ") + error.what());
        code = 1;
    }
    // The handlers above end here too, so the capture is also closed, with its exit code, after a
    // failure.
    cli::StopLogCapture(code);
    return code;
}

} // namespace

int main()
{
    cli::InstallInterruptHandler();
    const int code = Run(Arguments());
    cli::ReportFinished();
    return code;
}
