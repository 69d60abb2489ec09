/*
 * Turns the debugger output of all threads into one shared list of lines. A write raises an
 * exception on the writing thread, where OnException stores the text and lets the thread go on. A
 * LogCapture is just a start index into that list, so nested captures share the lines without
 * copying them. The first capture installs the handler and the last one removes it, with g_mutex
 * guarding list, count and handler.
 */
#include "log_capture.h"

#include <windows.h>

#include <cstddef>
#include <mutex>

namespace {

constexpr DWORD kDbgPrintExceptionC = 0x40010006;
constexpr DWORD kDbgPrintExceptionWideC = 0x4001000A;

// The lines since the outermost of the live captures began; each capture reads from its own start.
std::mutex g_mutex;
std::vector<std::wstring> g_lines;
size_t g_captures = 0; // live captures: the handler stays installed while any is alive
PVOID g_handler = nullptr;

LONG CALLBACK OnException(EXCEPTION_POINTERS *info)
{
    const EXCEPTION_RECORD *record = info->ExceptionRecord;
    if (record->ExceptionCode == kDbgPrintExceptionWideC && record->NumberParameters >= 2) {
        auto *text = reinterpret_cast<const wchar_t *>(record->ExceptionInformation[1]);
        size_t length = static_cast<size_t>(record->ExceptionInformation[0]);
        std::wstring line(text, length > 0 ? length - 1 : 0); // length counts the terminator
        std::lock_guard<std::mutex> lock(g_mutex);
        g_lines.push_back(line);
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (record->ExceptionCode == kDbgPrintExceptionC && record->NumberParameters >= 2) {
        auto *text = reinterpret_cast<const char *>(record->ExceptionInformation[1]);
        int length = static_cast<int>(record->ExceptionInformation[0]);
        // The terminator may be counted or not: "ab" arriving with length 3 is cut to 2, with
        // length 2 it stays.
        if (length > 0 && text[length - 1] == '\0')
            --length;
        std::wstring line;
        // MultiByteToWideChar fails on a length of 0, so an empty write skips the conversion and
        // still adds an empty line.
        if (length > 0) {
            int wide = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
            line.resize(static_cast<size_t>(wide));
            MultiByteToWideChar(CP_ACP, 0, text, length, line.data(), wide);
        }
        std::lock_guard<std::mutex> lock(g_mutex);
        g_lines.push_back(line);
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    // Any other exception goes on to its own handlers untouched.
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

LogCapture::LogCapture()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_captures++ == 0) {
        g_lines.clear();
        // The 1 puts this handler ahead of those registered before it.
        g_handler = AddVectoredExceptionHandler(1, OnException);
    }
    // With 3 lines already taken by an outer capture, this one begins at index 3 and sees only
    // what follows.
    start_ = g_lines.size();
}

LogCapture::~LogCapture()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (--g_captures != 0)
        return;
    // Removing does not wait for a handler running on another thread, so the lock may be held.
    RemoveVectoredExceptionHandler(g_handler);
    g_handler = nullptr;
    g_lines.clear();
}

std::vector<std::wstring> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Start indexes stay valid because the list is emptied only when no other capture is alive.
    // The result is a copy, unaffected by later writes.
    return {g_lines.begin() + static_cast<std::ptrdiff_t>(start_), g_lines.end()};
}

std::wstring LogCapture::Text() const
{
    std::wstring all;
    for (const auto &line : Lines())
        all += line;
    return all;
}

bool LogCapture::Contains(const std::wstring &text) const
{
    // Searches line by line, so a text split over two writes is not found here, though Text()
    // would show it whole.
    for (const auto &line : Lines())
        if (line.find(text) != std::wstring::npos)
            return true;
    return false;
}

size_t LogCapture::Count(const std::wstring &line) const
{
    size_t n = 0;
    for (const auto &l : Lines())
        n += (l == line) ? 1 : 0;
    return n;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    start_ = g_lines.size();
}
