/*
 * Sends the tool's lines to the standard handles and turns console events into something the
 * commands can wait for. Print, PrintStderr and PrintError pass through WriteLine, which converts
 * the line first and takes the output lock just for the write. The console handler runs on a
 * thread of its own, so it shares no more than two events and a counter with the rest.
 * InstallInterruptHandler creates both events before it registers the handler, which uses them
 * without a null check.
 */
#include "console.h"

#include <vector>

#include "library_log.h"
#include "text.h"

namespace cli {

namespace {

SRWLOCK g_outputLock = SRWLOCK_INIT;
HANDLE g_interrupt = nullptr;
HANDLE g_finished = nullptr;
volatile LONG g_interrupts = 0;

void WriteLine(DWORD which, const std::string &line)
{
    const std::wstring wide = Wide(line + "\r\n");
    // One UTF-16 unit takes at most three bytes in UTF-8, so this buffer fits any line; it is
    // allocated before the lock is taken.
    std::vector<char> scratch(wide.size() * 3 + 1);
    HANDLE handle = GetStdHandle(which);
    OutputLock lock;
    WriteLocked(handle, wide.data(), wide.size(), scratch.data(), scratch.size());
}

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    // The second Ctrl+C is for a tool that does not stop: let it end as usual.
    if (InterlockedIncrement(&g_interrupts) > 1 && event != CTRL_CLOSE_EVENT)
        return FALSE;
    SetEvent(g_interrupt);
    // After a close the system ends the process when the handler returns; give the camera the
    // time to close first.
    if (event == CTRL_CLOSE_EVENT)
        WaitForSingleObject(g_finished, 4000);
    return TRUE;
}

} // namespace

OutputLock::OutputLock()
{
    AcquireSRWLockExclusive(&g_outputLock);
}

OutputLock::~OutputLock()
{
    ReleaseSRWLockExclusive(&g_outputLock);
}

bool IsConsole(HANDLE handle)
{
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, which is how redirected output is told apart.
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

void WriteLocked(HANDLE handle, const wchar_t *text, size_t length, char *scratch,
                 size_t scratchBytes)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || length == 0)
        return;
    DWORD written = 0;
    if (IsConsole(handle)) {
        WriteConsoleW(handle, text, static_cast<DWORD>(length), &written, nullptr);
        return;
    }
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), scratch,
                                          static_cast<int>(scratchBytes), nullptr, nullptr);
    if (bytes > 0)
        WriteFile(handle, scratch, static_cast<DWORD>(bytes), &written, nullptr);
}

void Print(const std::string &line)
{
    WriteLine(STD_OUTPUT_HANDLE, line);
}

void PrintStderr(const std::string &line)
{
    WriteLine(STD_ERROR_HANDLE, line);
}

void PrintError(const std::string &line)
{
    WriteLine(STD_ERROR_HANDLE, "uvccam: " + line);
    LogToolLine("uvccam: " + line);
}

void InstallInterruptHandler()
{
    // Manual reset: once set, the event stays set, so Interrupted can poll it without using up the
    // signal a later wait needs.
    g_interrupt = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

HANDLE InterruptEvent()
{
    return g_interrupt;
}

bool Interrupted()
{
    return g_interrupt != nullptr && WaitForSingleObject(g_interrupt, 0) == WAIT_OBJECT_0;
}

void ReportFinished()
{
    if (g_finished != nullptr)
        SetEvent(g_finished);
}

} // namespace cli
