// The library's only diagnostic channel: the debugger output.
#pragma once

#include <windows.h>

// Formats (StringCchVPrintfW: %s takes a wide string) into a buffer of this call's own, 2047
// characters and the terminator at most, writes it, then writes "\r\n". Nothing when enable is 0.
void DebugLog(int enable, const wchar_t *format, ...);

// A fixed text, written as it stands.
inline void WriteDirect(const wchar_t *text) { OutputDebugStringW(text); }
