#include "library_log.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

#include "console.h"
#include "errors.h"
#include "text.h"

namespace cli {

namespace {

constexpr DWORD kDbgPrintExceptionC = 0x40010006;
constexpr DWORD kDbgPrintExceptionWideC = 0x4001000A;
// Longer texts are cut: the library's lines are at most 2047 characters.
constexpr size_t kMaxChars = 8192;
constexpr wchar_t kCutMark[] = L" [cut]";
constexpr size_t kLineChars = kMaxChars + 64;
// The memory's bounds: the last lines of a long run (a doctor's run writes a few thousand).
constexpr size_t kRingChars = size_t{1} << 20;
constexpr size_t kRingLines = size_t{1} << 15;

struct RingLine {
    uint64_t start = 0; // position of its first character in the ring's endless text
    uint32_t length = 0;
    DWORD thread = 0;
    SYSTEMTIME time = {};
};

// Everything the handler touches exists before it is installed: it allocates nothing, and it
// writes only under OutputLock, which no code holds while it writes to the debugger output.
struct Capture {
    HANDLE sink = nullptr;
    bool toFile = false;
    PVOID handler = nullptr;
    // Per thread: the ANSI copy that Windows 10's OutputDebugStringW passes with its wide
    // exception; the narrow exception it raises with that same copy when nobody handled the wide
    // one is the same text, already written.
    DWORD pendingSlot = TLS_OUT_OF_INDEXES;
    // Per thread: set while the handler writes, so that an exception raised meanwhile on that
    // thread passes by instead of waiting for the lock the thread holds.
    DWORD busySlot = TLS_OUT_OF_INDEXES;
    // Scratch for one text at a time, under OutputLock.
    wchar_t converted[kMaxChars];
    wchar_t line[kLineChars];
    char bytes[kLineChars * 3];
    // The kept lines, under OutputLock: a ring of texts and a ring of their records. A line's text
    // never wraps: one that does not fit before the ring's end starts at its beginning.
    wchar_t ringText[kRingChars];
    RingLine ringLines[kRingLines];
    uint64_t lineCount = 0; // lines ever kept
    uint64_t textEnd = 0;   // the endless text's length
};
Capture g_capture;

size_t Append(wchar_t *line, size_t at, const wchar_t *text, size_t length)
{
    for (size_t i = 0; i < length && at < kLineChars; ++i)
        line[at++] = text[i];
    return at;
}

size_t AppendNumber(wchar_t *line, size_t at, unsigned value, unsigned base, int digits)
{
    wchar_t text[16];
    int count = 0;
    do {
        const unsigned digit = value % base;
        text[count++] = static_cast<wchar_t>(digit < 10 ? L'0' + digit : L'a' + digit - 10);
        value /= base;
    } while ((value != 0 || count < digits) && count < 16);
    while (count > 0 && at < kLineChars)
        line[at++] = text[--count];
    return at;
}

// "HH:MM:SS.mmm [tid] "
size_t AppendStamp(wchar_t *line, const SYSTEMTIME &time, DWORD threadId)
{
    size_t at = 0;
    at = AppendNumber(line, at, time.wHour, 10, 2);
    line[at++] = L':';
    at = AppendNumber(line, at, time.wMinute, 10, 2);
    line[at++] = L':';
    at = AppendNumber(line, at, time.wSecond, 10, 2);
    line[at++] = L'.';
    at = AppendNumber(line, at, time.wMilliseconds, 10, 3);
    at = Append(line, at, L" [", 2);
    at = AppendNumber(line, at, threadId, 16, 4);
    return Append(line, at, L"] ", 2);
}

void Keep(const wchar_t *text, size_t length, const SYSTEMTIME &time, DWORD threadId)
{
    uint64_t start = g_capture.textEnd;
    if (start % kRingChars + length > kRingChars)
        start += kRingChars - start % kRingChars;
    std::wmemcpy(g_capture.ringText + start % kRingChars, text, length);
    g_capture.textEnd = start + length;
    g_capture.ringLines[g_capture.lineCount % kRingLines] = {start, static_cast<uint32_t>(length),
                                                             threadId, time};
    ++g_capture.lineCount;
}

bool Kept(uint64_t number)
{
    const RingLine &line = g_capture.ringLines[number % kRingLines];
    return number < g_capture.lineCount && g_capture.lineCount - number <= kRingLines &&
           g_capture.textEnd - line.start <= kRingChars;
}

// Writes one text as lines: one per line break in it, carriage returns and empty lines left out
// (the library ends most texts with a separate "\r\n"); the library's are also kept. Holds
// OutputLock.
void WriteText(const wchar_t *text, size_t length, bool cut, bool library)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const DWORD threadId = GetCurrentThreadId();
    size_t start = 0;
    while (start < length) {
        size_t end = start;
        while (end < length && text[end] != L'\n')
            ++end;
        size_t pieceEnd = end;
        while (pieceEnd > start && text[pieceEnd - 1] == L'\r')
            --pieceEnd;
        if (pieceEnd > start) {
            size_t at = AppendStamp(g_capture.line, now, threadId);
            const size_t textAt = at;
            at = Append(g_capture.line, at, text + start, pieceEnd - start);
            if (cut && end == length)
                at = Append(g_capture.line, at, kCutMark, std::wcslen(kCutMark));
            if (library)
                Keep(g_capture.line + textAt, at - textAt, now, threadId);
            at = Append(g_capture.line, at, L"\r\n", 2);
            WriteLocked(g_capture.sink, g_capture.line, at, g_capture.bytes,
                        sizeof(g_capture.bytes));
        }
        start = end + 1;
    }
}

void WriteWide(const wchar_t *text, size_t length, bool library)
{
    length = wcsnlen(text, length);
    const bool cut = length > kMaxChars;
    WriteText(text, cut ? kMaxChars : length, cut, library);
}

void WriteNarrow(const char *text, size_t length)
{
    length = strnlen(text, length);
    const bool cut = length > kMaxChars;
    const int chars = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(cut ? kMaxChars : length),
                                          g_capture.converted, static_cast<int>(kMaxChars));
    WriteText(g_capture.converted, chars > 0 ? static_cast<size_t>(chars) : 0, cut, true);
}

LONG CALLBACK OnDebugPrint(EXCEPTION_POINTERS *pointers)
{
    const EXCEPTION_RECORD *record = pointers->ExceptionRecord;
    const DWORD code = record->ExceptionCode;
    if ((code != kDbgPrintExceptionWideC && code != kDbgPrintExceptionC) ||
        record->NumberParameters < 2 || record->ExceptionInformation[1] == 0)
        return EXCEPTION_CONTINUE_SEARCH;
    if (TlsGetValue(g_capture.busySlot) != nullptr)
        return EXCEPTION_CONTINUE_SEARCH;
    const size_t length = static_cast<size_t>(record->ExceptionInformation[0]);
    void *const text = reinterpret_cast<void *>(record->ExceptionInformation[1]);

    bool write = true;
    if (code == kDbgPrintExceptionWideC) {
        TlsSetValue(g_capture.pendingSlot,
                    record->NumberParameters >= 4
                        ? reinterpret_cast<void *>(record->ExceptionInformation[3])
                        : nullptr);
    } else {
        write = TlsGetValue(g_capture.pendingSlot) != text;
        TlsSetValue(g_capture.pendingSlot, nullptr);
    }
    if (write) {
        TlsSetValue(g_capture.busySlot, &g_capture);
        {
            OutputLock lock;
            if (code == kDbgPrintExceptionWideC)
                WriteWide(static_cast<const wchar_t *>(text), length, true);
            else
                WriteNarrow(static_cast<const char *>(text), length);
        }
        TlsSetValue(g_capture.busySlot, nullptr);
    }
    // Passed on: OutputDebugString's own handler ends the exception as it does without us, and
    // a debug-output viewer still gets the text.
    return EXCEPTION_CONTINUE_SEARCH;
}

void WriteToolText(const std::string &text)
{
    const std::wstring wide = Wide(text);
    OutputLock lock;
    WriteWide(wide.c_str(), wide.size(), false);
}

std::string StampText(const RingLine &line)
{
    wchar_t stamp[64];
    size_t at = AppendStamp(stamp, line.time, line.thread);
    while (at > 0 && stamp[at - 1] == L' ')
        --at;
    return Utf8(stamp, at);
}

} // namespace

void StartLogCapture(const std::string &target, const std::string &commandLine)
{
    if (target.empty()) {
        g_capture.sink = nullptr;
        g_capture.toFile = false;
    } else if (target == "-") {
        g_capture.sink = GetStdHandle(STD_ERROR_HANDLE);
        g_capture.toFile = false;
    } else {
        g_capture.sink = CreateFileW(Wide(target).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (g_capture.sink == INVALID_HANDLE_VALUE) {
            g_capture.sink = nullptr;
            throw Failure(Format("cannot create the log file '%s' (error %lu)", target.c_str(),
                                 GetLastError()));
        }
        g_capture.toFile = true;
    }
    if (g_capture.pendingSlot == TLS_OUT_OF_INDEXES)
        g_capture.pendingSlot = TlsAlloc();
    if (g_capture.busySlot == TLS_OUT_OF_INDEXES)
        g_capture.busySlot = TlsAlloc();

    SYSTEMTIME now;
    GetLocalTime(&now);
    LogNote("uvccam log of: " + commandLine);
    LogNote(Format("started %04u-%02u-%02u %02u:%02u:%02u local time; each line: time [thread id] text",
                   now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond));
    if (IsDebuggerPresent())
        LogNote("a debugger is attached: it gets the library's lines first, and those it keeps "
                "do not reach this log");
    // First in the chain: another handler that ends the exception would hide the text.
    g_capture.handler = AddVectoredExceptionHandler(1, OnDebugPrint);
}

void LogToolLine(const std::string &line)
{
    if (g_capture.handler != nullptr && g_capture.toFile)
        WriteToolText(line);
}

void LogNote(const std::string &line)
{
    if (g_capture.sink == nullptr)
        return;
    const std::wstring wide = Wide("# " + line + "\r\n");
    OutputLock lock;
    WriteLocked(g_capture.sink, wide.data(), wide.size(), g_capture.bytes, sizeof(g_capture.bytes));
}

void StopLogCapture(int exitCode)
{
    if (g_capture.handler == nullptr)
        return;
    RemoveVectoredExceptionHandler(g_capture.handler);
    g_capture.handler = nullptr;
    LogNote(Format("exit code %d", exitCode));
    if (g_capture.toFile)
        CloseHandle(g_capture.sink);
    g_capture.sink = nullptr;
    g_capture.toFile = false;
}

uint64_t LogPosition()
{
    OutputLock lock;
    return g_capture.lineCount;
}

std::vector<LogLine> LogLinesSince(uint64_t from, DWORD thread, uint64_t *lost)
{
    std::vector<LogLine> lines;
    uint64_t missing = 0;
    {
        OutputLock lock;
        for (uint64_t number = from; number < g_capture.lineCount; ++number) {
            if (!Kept(number)) {
                ++missing;
                continue;
            }
            const RingLine &line = g_capture.ringLines[number % kRingLines];
            if (thread != 0 && line.thread != thread)
                continue;
            lines.push_back({number, line.thread, StampText(line),
                             Utf8(g_capture.ringText + line.start % kRingChars, line.length)});
        }
    }
    if (lost != nullptr)
        *lost = missing;
    return lines;
}

} // namespace cli
