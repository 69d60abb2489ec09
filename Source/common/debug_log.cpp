#include "debug_log.h"

#include <strsafe.h>

#include <cstdarg>

namespace {
constexpr size_t kLogBufferChars = 2048;
constexpr size_t kLogLimitChars = 2047; // the formatting's bound, terminator included: 2046 shown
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
    OutputDebugStringW(buffer);
    OutputDebugStringW(L"\r\n");
}
