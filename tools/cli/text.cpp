/*
 * Converts between UTF-8, UTF-16 and the ANSI code page, and holds small helpers for formatting,
 * trimming, quoting and comparing. The conversions rest on two primitives that measure first and
 * then fill, with UTF-16 as the middle step between the two narrow encodings. The comparisons
 * share a helper that folds ASCII letters alone.
 */
#include "text.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace cli {

namespace {

std::string Narrow(UINT codePage, const wchar_t *text, int length)
{
    // The API refuses a length of 0 and takes -1 to mean null-terminated, so both stop here. With
    // a real length no terminator is counted or written. A failed first call reports 0 and gives
    // an empty string.
    if (length <= 0)
        return std::string();
    const int bytes = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(codePage, 0, text, length, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

std::wstring Widen(UINT codePage, const char *text, int length)
{
    if (length <= 0)
        return std::wstring();
    const int chars = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
    std::wstring wide(static_cast<size_t>(chars > 0 ? chars : 0), L'\0');
    if (chars > 0)
        MultiByteToWideChar(codePage, 0, text, length, wide.data(), chars);
    return wide;
}

char Lower(char c)
{
    // Independent of the locale. Bytes of multi-byte UTF-8 characters pass unchanged, so accented
    // letters that differ in case stay different.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(const char *a, const char *b, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

} // namespace

std::string Utf8(const wchar_t *text, size_t length)
{
    return Narrow(CP_UTF8, text, static_cast<int>(length));
}

std::string Utf8(const std::wstring &text)
{
    return Utf8(text.data(), text.size());
}

std::wstring Wide(const std::string &utf8)
{
    return Widen(CP_UTF8, utf8.data(), static_cast<int>(utf8.size()));
}

std::string AnsiToUtf8(const char *text)
{
    const std::wstring wide = Widen(CP_ACP, text, static_cast<int>(std::strlen(text)));
    return Utf8(wide);
}

std::string Utf8ToAnsi(const std::string &utf8)
{
    const std::wstring wide = Wide(utf8);
    return Narrow(CP_ACP, wide.data(), static_cast<int>(wide.size()));
}

std::string Format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // The first pass uses up its va_list, so it gets a copy. For "%d" with 42 it returns 2, the
    // string is sized to 2, and the second pass may write 3 bytes because its terminator lands on
    // the string's own.
    va_list counting;
    va_copy(counting, args);
    const int length = std::vsnprintf(nullptr, 0, format, counting);
    va_end(counting);
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

std::string Trimmed(const std::string &text)
{
    constexpr const char *kSpace = " \t\r\n";
    const size_t start = text.find_first_not_of(kSpace);
    if (start == std::string::npos)
        return std::string();
    // The second search can't fail, as the first already found a character to keep: "  ab " gives
    // 2 and 3, so two characters.
    return text.substr(start, text.find_last_not_of(kSpace) - start + 1);
}

std::string Visible(const std::string &text)
{
    std::string shown;
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative without this cast, and
        // the test below 0x20 would escape them.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else if (byte < 0x20 || byte == 0x7F)
            shown += Format("\\x%02x", byte);
        else
            shown += c;
    }
    return shown;
}

bool EqualsIgnoringCase(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && SameIgnoringCase(a.data(), b.data(), a.size());
}

bool StartsWithIgnoringCase(const std::string &text, const std::string &prefix)
{
    return text.size() >= prefix.size() && SameIgnoringCase(text.data(), prefix.data(), prefix.size());
}

bool EndsWithIgnoringCase(const std::string &text, const std::string &suffix)
{
    return text.size() >= suffix.size() &&
           SameIgnoringCase(text.data() + text.size() - suffix.size(), suffix.data(), suffix.size());
}

} // namespace cli
