// The library's log in the user's hands: every text the library hands its log callback
// (SetLogCallback at UVCCAM_LOG_ALL: each of its writes to the debugger output, exactly as written,
// and a line of its own for each failure) goes to a file or to stderr as it arrives, one line
// each, with the local time and the writing thread's id. The last lines are also kept in memory,
// always, for the doctor's report.
//
// The callback is registered as soon as the library is loaded (ConnectLogCapture, from
// LoadUvccam): what the library writes while it loads comes before that and is not in the log. A
// debugger or a debug-output viewer gets the library's lines as it always does: the library writes
// them there first.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "uvccam.h"

namespace cli {

// Starts the capture: target "-" writes to stderr, an empty target nowhere (the lines are only
// kept in memory), anything else is a file, created anew. The header lines go first, each as
// "# LINE". Throws Failure when the file cannot be created.
void StartLogCapture(const std::string &target, const std::string &commandLine);
// Registers the capture's callback with the loaded library (LoadUvccam calls it); either order of
// the two calls works.
void ConnectLogCapture();
// The callback: one text as the library writes it ("...", "\r\n" often a text of its own).
void UVCCAM_CALL OnLibraryLog(void *context, int32_t level, const wchar_t *text);
// A line of the tool's own (an error it printed) for a log file, so the file tells the whole story.
// Nothing when no log file is written.
void LogToolLine(const std::string &line);
// A "# LINE" note in the log, wherever it goes.
void LogNote(const std::string &line);
// Ends the capture with a note of the exit code (after the callback is unregistered, so it is the
// last line); closes a log file.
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
