// The host's log callback (SetLogCallback): every write of the library's debugger output, and a
// line for each failure, on the thread that writes them.
#pragma once

#include <cstdint>

#include "uvccam.h"

// Writes text to the debugger output, then hands it to the log callback when one takes the
// debugger output's level. Every debugger write of the library goes through here.
void WriteToDebugger(const wchar_t *text);

// Hands text to the log callback alone, when one takes that level.
void PassToLogCallback(int32_t level, const wchar_t *text);

// SetLogCallback: registers callback with context for the levels up to level (a null callback or
// UVCCAM_LOG_OFF: none). Once it has returned, the callback it replaced is no longer called and
// no call of it runs on another thread. 0; -1 a level out of range, or a call from inside the log
// callback (nothing changes then).
int32_t RegisterLogCallback(LogCallback callback, void *context, int32_t level);
