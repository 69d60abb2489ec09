// Captures the process's debugger output (OutputDebugStringW) in-process: a vectored exception
// handler takes the debug-print exceptions (DBG_PRINTEXCEPTION_WIDE_C on Windows 10 and later,
// DBG_PRINTEXCEPTION_C under Wine) and continues execution. Captures nest: each sees the lines
// written since it began (or was cleared), also those an inner capture saw, and the capture goes
// on until the last one alive ends.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Every OutputDebugString call since the start, one entry each, in order.
    std::vector<std::wstring> Lines() const;
    // All of them joined.
    std::wstring Text() const;
    bool Contains(const std::wstring &text) const;
    size_t Count(const std::wstring &line) const; // entries equal to line
    // Starts this capture again from now; other captures keep their lines.
    void Clear();

private:
    size_t start_ = 0;
};
