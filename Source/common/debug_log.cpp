#include "debug_log.h"

#include <strsafe.h>

#include <cstdarg>
#include <cwchar>

#include "log_hook.h"

namespace {
constexpr size_t kLogBufferChars = 2048;
constexpr size_t kLogLimitChars = 2047; // the formatting's bound, terminator included: 2046 shown

// The outermost DeferredLog of this thread; null when none lives. A plain pointer: the scope
// itself, on the stack, owns what it keeps.
thread_local DeferredLog *t_deferredLog = nullptr;

void Write(const wchar_t *text)
{
    if (t_deferredLog == nullptr || !t_deferredLog->Keep(text))
        WriteToDebugger(text);
}
} // namespace

void DebugLog(int enable, const wchar_t *format, ...)
{
    if (enable == 0)
        return;
    // A buffer per call: the host's threads, the notification thread and the streaming threads
    // all log, and must not format into one shared buffer.
    wchar_t buffer[kLogBufferChars] = {};
    va_list args;
    va_start(args, format);
    // A text that does not fit is cut and still terminated; a formatting error keeps what was
    // produced. Neither fails the caller.
    (void)StringCchVPrintfW(buffer, kLogLimitChars, format, args);
    va_end(args);
    Write(buffer);
    Write(L"\r\n");
}

void WriteDirect(const wchar_t *text) { Write(text); }

DeferredLog::DeferredLog() noexcept : outer_(t_deferredLog)
{
    if (outer_ == nullptr)
        t_deferredLog = this;
}

DeferredLog::~DeferredLog()
{
    if (outer_ != nullptr)
        return;
    // Written after the scope stops keeping: the writes themselves go straight out.
    t_deferredLog = nullptr;
    WriteKept();
}

bool DeferredLog::Keep(const wchar_t *text) noexcept
{
    const size_t length = std::wcslen(text) + 1;
    if (writes_ == kWrites || used_ + length > kChars) {
        WriteKept();
        if (length > kChars)
            return false;
    }
    starts_[writes_++] = used_;
    std::wmemcpy(text_ + used_, text, length);
    used_ += length;
    return true;
}

void DeferredLog::WriteKept() noexcept
{
    // The host reads the last-error code the call left, not one of the debugger output's.
    const DWORD lastError = GetLastError();
    for (size_t i = 0; i < writes_; ++i)
        WriteToDebugger(text_ + starts_[i]);
    SetLastError(lastError);
    used_ = 0;
    writes_ = 0;
}
