// The library's only diagnostic channel: the debugger output.
#pragma once

#include <windows.h>

#include <cstddef>

// Formats (StringCchVPrintfW: %s takes a wide string) into a buffer of this call's own, writes it,
// then writes "\r\n". Nothing when enable is 0. The buffer holds 2048 characters, but the
// formatting is bounded at 2047 with the terminator, so a longer text is cut at 2046 characters.
void DebugLog(int enable, const wchar_t *format, ...);

// A fixed text, written as it stands.
void WriteDirect(const wchar_t *text);

// While one lives, this thread's debugger output (DebugLog and WriteDirect) is kept in it, every
// write as it was made, and the outermost one writes it all, in order, when it ends. Each debugger
// write costs tens of microseconds under Wine; a caller holding the API lock keeps them out of the
// time it holds it. Output that does not fit goes out at once, after what was kept before it.
class DeferredLog {
public:
    DeferredLog() noexcept;
    ~DeferredLog();
    DeferredLog(const DeferredLog &) = delete;
    DeferredLog &operator=(const DeferredLog &) = delete;

    // Keeps text as one write; false when it does not fit (what was kept is written first then).
    bool Keep(const wchar_t *text) noexcept;

private:
    void WriteKept() noexcept;

    static constexpr size_t kChars = 6144; // several lines of the longest one DebugLog makes
    static constexpr size_t kWrites = 32;

    DeferredLog *outer_;
    size_t used_ = 0;
    size_t writes_ = 0;
    size_t starts_[kWrites];
    wchar_t text_[kChars];
};
