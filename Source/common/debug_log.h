// The library's only diagnostic channel: the debugger output.
#pragma once

#include <windows.h>

// Formats (StringCchVPrintfW: %s takes a wide string) into a buffer of this call's own, writes it,
// then writes "\r\n". Nothing when enable is 0. The buffer holds 2048 characters, but the
// formatting is bounded at 2047 with the terminator, so a longer text is cut at 2046 characters.
void DebugLog(int enable, const wchar_t *format, ...);

// A fixed text, written as it stands.
inline void WriteDirect(const wchar_t *text) { OutputDebugStringW(text); }
