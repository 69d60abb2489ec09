// Captures the process's debugger output (OutputDebugStringW) in-process: a vectored exception
// handler takes the debug-print exceptions (DBG_PRINTEXCEPTION_WIDE_C on Windows 10 and later,
// DBG_PRINTEXCEPTION_C under Wine) and continues execution.
#pragma once

#include <string>
#include <vector>

class LogCapture {
public:
    LogCapture();  // starts capturing (clears what an earlier capture held)
    ~LogCapture(); // stops

    // Every OutputDebugString call since the start, one entry each, in order.
    std::vector<std::wstring> Lines() const;
    // All of them joined.
    std::wstring Text() const;
    bool Contains(const std::wstring &text) const;
    size_t Count(const std::wstring &line) const; // entries equal to line
    void Clear();
};
