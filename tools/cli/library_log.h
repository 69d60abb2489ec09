// The library's log in the user's hands: every text written to the debugger output in this process
// (OutputDebugString, which is all the library's diagnostics) goes to a file or to stderr as it
// arrives, one line each, with the local time and the writing thread's id. The last lines are also
// kept in memory, always: the library's exports answer bare codes, and the platform's code behind
// a failure is only in the lines the export wrote (call_lines.h reads it there).
//
// A vectored exception handler reads the debug-print exceptions that OutputDebugString raises
// (DBG_PRINTEXCEPTION_WIDE_C on Windows 10 and later, DBG_PRINTEXCEPTION_C under Wine and older
// Windows) and passes them on, so a debugger or a debug-output viewer sees the text as before. An
// attached debugger is told of each text before any handler of the process runs: what it keeps as
// handled (every common debugger does) never reaches the log, and the log's header says so.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// Starts the capture: target "-" writes to stderr, an empty target nowhere (the lines are only
// kept in memory), anything else is a file, created anew. The header lines go first, each as
// "# LINE". Throws Failure when the file cannot be created.
void StartLogCapture(const std::string &target, const std::string &commandLine);
// A line of the tool's own (an error it printed) for a log file, so the file tells the whole story.
// Nothing when no log file is written.
void LogToolLine(const std::string &line);
// A "# LINE" note in the log, wherever it goes.
void LogNote(const std::string &line);
// Ends the capture with a note of the exit code; closes a log file.
void StopLogCapture(int exitCode);

// One line the library wrote, as the capture keeps it.
struct LogLine {
    uint64_t number = 0; // lines are numbered from 0 in the order they arrived
    DWORD thread = 0;
    std::string stamp; // "HH:MM:SS.mmm [tid]", as the log file has it
    std::string text;  // UTF-8
};

// The number the next captured line will get: a mark to read the lines after it.
uint64_t LogPosition();
// The kept lines numbered from on, oldest first; only those of thread unless it is 0. The memory
// keeps the last lines up to a bound: *lost (when given) counts the lines from on that it no longer
// holds.
std::vector<LogLine> LogLinesSince(uint64_t from, DWORD thread = 0, uint64_t *lost = nullptr);

} // namespace cli
