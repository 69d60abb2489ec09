// uvccam.exe run as a user runs it: a process of its own, its stdout and stderr in files, its exit
// code. The tool lies beside the test program (build/bin).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ToolResult {
    DWORD exitCode = 0;
    std::string out; // stdout, UTF-8
    std::string err; // stderr, UTF-8
    std::string command; // for failure messages

    // The lines of out or err, without their line ends.
    std::vector<std::string> OutLines() const;
    std::vector<std::string> ErrLines() const;
};

// A started tool; its output files are read while it runs.
class ToolProcess {
public:
    explicit ToolProcess(const std::vector<std::string> &args);
    // Another program (such as ..\ffmpeg\ffmpeg.exe, or another copy of uvccam.exe): a full
    // path, or one from the test program's folder. It runs in its own folder.
    ToolProcess(const std::wstring &program, const std::vector<std::string> &args);
    ~ToolProcess();
    ToolProcess(const ToolProcess &) = delete;
    ToolProcess &operator=(const ToolProcess &) = delete;

    DWORD ProcessId() const { return info_.dwProcessId; }
    // Waits until stdout holds text (false after timeoutMs, or when the tool ended without it).
    bool WaitForOutput(const std::string &text, DWORD timeoutMs);
    // The same for stderr.
    bool WaitForErrorOutput(const std::string &text, DWORD timeoutMs);
    bool Ended() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0; }
    // Ends the program now, as a crash or the task manager does.
    void Kill();
    // Waits for the end (the tool is ended and the test fails after timeoutMs).
    ToolResult Finish(DWORD timeoutMs = 60000);

private:
    bool WaitForText(const std::wstring &path, const std::string &text, DWORD timeoutMs);
    std::string command_;
    std::wstring outPath_;
    std::wstring errPath_;
    PROCESS_INFORMATION info_ = {};
    bool finished_ = false;
};

ToolResult RunTool(const std::vector<std::string> &args, DWORD timeoutMs = 60000);
ToolResult RunTool(const std::wstring &program, const std::vector<std::string> &args,
                   DWORD timeoutMs = 60000);
// The folder of the test program and of the tool beside it (build/bin), with its final backslash.
std::wstring ToolFolder();

// The lines of a text, each without its "\r\n" or "\n".
std::vector<std::string> SplitLines(const std::string &text);
// A file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::wstring &path);
std::wstring WidePath(const std::string &utf8);
