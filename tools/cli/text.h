// Text conversions. The tool keeps its texts in UTF-8; the library's device records are in the
// ANSI code page and its diagnostics are wide.
#pragma once

#include <string>

namespace cli {

std::string Utf8(const std::wstring &text);
std::string Utf8(const wchar_t *text, size_t length);
std::wstring Wide(const std::string &utf8);
// A text in the ANSI code page (the library's DeviceListEntry fields), as UTF-8.
std::string AnsiToUtf8(const char *text);
// A UTF-8 text in the ANSI code page, as the library's InitializeDevice takes a path.
std::string Utf8ToAnsi(const std::string &utf8);

// printf into a std::string.
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Without the spaces, tabs and line ends around it.
std::string Trimmed(const std::string &text);
// The text with its control characters shown as escapes ("\r", "\x01"), for a message that quotes
// what the user gave.
std::string Visible(const std::string &text);

bool EqualsIgnoringCase(const std::string &a, const std::string &b);
bool StartsWithIgnoringCase(const std::string &text, const std::string &prefix);
bool EndsWithIgnoringCase(const std::string &text, const std::string &suffix);

} // namespace cli
