// The library's log in the user's hands: every text written to the debugger output in this process
// (OutputDebugString, which is all the library's diagnostics) goes to a file or to stderr as it
// arrives, one line each, with the local time and the writing thread's id.
//
// A vectored exception handler reads the debug-print exceptions that OutputDebugString raises
// (DBG_PRINTEXCEPTION_WIDE_C on Windows 10 and later, DBG_PRINTEXCEPTION_C under Wine and older
// Windows) and passes them on, so a debugger or a debug-output viewer sees the text as before. An
// attached debugger is told of each text before any handler of the process runs: what it keeps as
// handled (every common debugger does) never reaches the log, and the log's header says so.
#pragma once

#include <string>

namespace cli {

// Starts the capture: target "-" writes to stderr, anything else is a file, created anew. header
// lines go first, each as "# LINE". Throws Failure when the file cannot be created.
void StartLogCapture(const std::string &target, const std::string &commandLine);
// A line of the tool's own (an error it printed) for a log file, so the file tells the whole story.
// Nothing when no log file is written.
void LogToolLine(const std::string &line);
// A "# LINE" note in the log, wherever it goes.
void LogNote(const std::string &line);
// Ends the capture with a note of the exit code; closes a log file.
void StopLogCapture(int exitCode);

} // namespace cli
