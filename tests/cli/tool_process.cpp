/*
 * Runs a program as a child process with its output and error text sent to two temporary files,
 * and turns these and the exit code into a ToolResult. The constructor starts the process, the
 * waits poll the files while it runs, and Finish waits for its end, closes the handles and reads
 * the files, which the destructor then deletes. Files cannot fill up and block the child as an
 * unread pipe would. The flag finished_ ties the methods together: the first Finish takes the
 * result and later calls give just the command. RunTool does all of it in one call.
 */
#include "tool_process.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A command-line word as the C runtime's parser reads it back.
std::wstring Quoted(const std::wstring &word)
{
    // An empty word needs its quotes, or it would vanish from the command line.
    if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos)
        return word;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special to the parser just before a quote, so they are counted until the
        // next character is known. Before a quote they are doubled and one more escapes it: a\"b
        // becomes a\\\"b. Before any other character they stay as they are.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

HANDLE InheritableFile(const std::wstring &path)
{
    // TRUE makes the handle inheritable, which the child needs to use it as its standard output.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    // Deletable while open: helper processes that Wine starts from the tool (its desktop, its
    // services) inherit the handles and outlive it.
    return CreateFileW(path.c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Numbers the runs within this test process; together with the process id it keeps the names of
// the output files apart.
std::atomic<int> g_runs{0};

} // namespace

std::wstring ToolFolder()
{
    wchar_t path[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    std::wstring folder = path;
    // Keeps the last separator, so that a file name can be added directly.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::wstring WidePath(const std::string &utf8)
{
    // With -1 the count includes the closing null, so the string gets one less. A failed
    // conversion counts 0 and gives an empty string.
    const int chars = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(chars > 0 ? chars - 1 : 0), L'\0');
    if (chars > 1)
        MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), chars);
    return wide;
}

std::string ReadWholeFile(const std::wstring &path)
{
    // Shares writing and deleting, because the child may still hold the file open while a wait
    // reads it. A file that cannot be opened reads as empty.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                                              FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

// Takes both line ends. A line end at the close of the text adds no empty line, but empty lines
// within it are kept: "a\r\n\nb" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> ToolResult::OutLines() const
{
    return SplitLines(out);
}

std::vector<std::string> ToolResult::ErrLines() const
{
    return SplitLines(err);
}

ToolProcess::ToolProcess(const std::vector<std::string> &args) : ToolProcess(L"uvccam.exe", args) {}

ToolProcess::ToolProcess(const std::wstring &program, const std::vector<std::string> &args)
{
    // A drive letter's colon or a leading backslash marks a path to use as it is; any other
    // program is looked for beside the test program.
    const bool full = program.size() > 1 && (program[1] == L':' || program[0] == L'\\');
    const std::wstring tool = full ? program : ToolFolder() + program;
    // A copy of the tool elsewhere runs in its own folder; the rest in the test program's.
    const std::wstring folder = full ? tool.substr(0, tool.find_last_of(L"\\/") + 1) : ToolFolder();
    const std::wstring name = tool.substr(tool.find_last_of(L"\\/") + 1);
    std::wstring commandLine = Quoted(tool);
    command_ = name == L"uvccam.exe" ? "uvccam" : std::string(program.begin(), program.end());
    for (const std::string &arg : args) {
        commandLine += L" " + Quoted(WidePath(arg));
        command_ += " " + arg;
    }
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring stem = std::wstring(temp) + L"uvccam-cli-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++g_runs);
    outPath_ = stem + L".out";
    errPath_ = stem + L".err";
    HANDLE out = InheritableFile(outPath_);
    HANDLE err = InheritableFile(errPath_);
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create the tool's output files");
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out;
    startup.hStdError = err;
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    const BOOL started = CreateProcessW(tool.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, folder.c_str(), &startup, &info_);
    // The child has handles of its own by now, so the parent's are not needed any more.
    CloseHandle(out);
    CloseHandle(err);
    if (!started)
        throw std::runtime_error("cannot start " + command_ + " (error " +
                                 std::to_string(GetLastError()) + ")");
}

ToolProcess::~ToolProcess()
{
    // A process that nobody finished gets ten seconds to end before it is stopped, and the files
    // are deleted after that.
    if (!finished_)
        Finish(10000);
    DeleteFileW(outPath_.c_str());
    DeleteFileW(errPath_.c_str());
}

bool ToolProcess::WaitForOutput(const std::string &text, DWORD timeoutMs)
{
    return WaitForText(outPath_, text, timeoutMs);
}

bool ToolProcess::WaitForErrorOutput(const std::string &text, DWORD timeoutMs)
{
    return WaitForText(errPath_, text, timeoutMs);
}

bool ToolProcess::WaitForText(const std::wstring &path, const std::string &text, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (ReadWholeFile(path).find(text) != std::string::npos)
            return true;
        if (GetTickCount64() >= deadline ||
            WaitForSingleObject(info_.hProcess, 50) == WAIT_OBJECT_0) {
            // Reads once more, since the text may have come between the last look and the
            // process's end or the deadline.
            return ReadWholeFile(path).find(text) != std::string::npos;
        }
    }
}

void ToolProcess::Kill()
{
    if (finished_)
        return;
    TerminateProcess(info_.hProcess, 99);
    // TerminateProcess returns before the process is gone. Without this wait, Finish with its
    // timeout of 0 could report a process that did not end.
    WaitForSingleObject(info_.hProcess, 10000);
    Finish(0);
}

ToolResult ToolProcess::Finish(DWORD timeoutMs)
{
    ToolResult result;
    result.command = command_;
    // The handles are closed and the result was given out the first time, so a second call must
    // not go on.
    if (finished_)
        return result;
    finished_ = true;
    // A timeout is a test failure, not an exception: the process is stopped and what it wrote up
    // to then is still returned, with exit code 99 from the termination.
    if (WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        ADD_FAILURE() << command_ << " did not end within " << timeoutMs << " ms";
        TerminateProcess(info_.hProcess, 99);
        WaitForSingleObject(info_.hProcess, 5000);
    }
    GetExitCodeProcess(info_.hProcess, &result.exitCode);
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
    result.out = ReadWholeFile(outPath_);
    result.err = ReadWholeFile(errPath_);
    return result;
}

ToolResult RunTool(const std::vector<std::string> &args, DWORD timeoutMs)
{
    ToolProcess process(args);
    // The result holds its own copy of the text before the destructor deletes the files.
    return process.Finish(timeoutMs);
}

ToolResult RunTool(const std::wstring &program, const std::vector<std::string> &args,
                   DWORD timeoutMs)
{
    ToolProcess process(program, args);
    return process.Finish(timeoutMs);
}
