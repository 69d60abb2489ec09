// The tool's output. Each line goes out in one write as soon as it is printed (the C runtime's
// streams would hold it back), under one lock that the log capture shares, so that the tool's lines
// and the library's never interleave. Text is UTF-8; a console gets it as wide text.
#pragma once

#include <windows.h>

#include <string>

namespace cli {

// A line to stdout.
void Print(const std::string &line);
// A line to stderr as it is (the usage text).
void PrintStderr(const std::string &line);
// A line to stderr: "uvccam: LINE". It also goes to a log file, if one is being written.
void PrintError(const std::string &line);

// The lock every write to the standard handles and the log holds. It is not recursive, and never
// held while anything but the write runs.
class OutputLock {
public:
    OutputLock();
    ~OutputLock();
    OutputLock(const OutputLock &) = delete;
    OutputLock &operator=(const OutputLock &) = delete;
};

bool IsConsole(HANDLE handle);
// Writes text to handle (wide to a console, UTF-8 bytes otherwise); the caller holds OutputLock.
void WriteLocked(HANDLE handle, const wchar_t *text, size_t length, char *scratch,
                 size_t scratchBytes);

// Ctrl+C, Ctrl+Break and the console window's close set the interrupt event; a second Ctrl+C ends
// the process as usual. Commands that wait include the event in their wait.
void InstallInterruptHandler();
HANDLE InterruptEvent();
bool Interrupted();
// main() calls this when it has closed everything, so that a console close may end the process.
void ReportFinished();

} // namespace cli
