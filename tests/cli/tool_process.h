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
    // tool: another copy of uvccam.exe to run; empty for the one beside the test program.
    explicit ToolProcess(const std::vector<std::string> &args, const std::wstring &tool = L"");
    ~ToolProcess();
    ToolProcess(const ToolProcess &) = delete;
    ToolProcess &operator=(const ToolProcess &) = delete;

    DWORD ProcessId() const { return info_.dwProcessId; }
    // Waits until stdout holds text (false after timeoutMs, or when the tool ended without it).
    bool WaitForOutput(const std::string &text, DWORD timeoutMs);
    // Waits for the end (the tool is ended and the test fails after timeoutMs).
    ToolResult Finish(DWORD timeoutMs = 60000);

private:
    std::string command_;
    std::wstring outPath_;
    std::wstring errPath_;
    PROCESS_INFORMATION info_ = {};
    bool finished_ = false;
};

ToolResult RunTool(const std::vector<std::string> &args, DWORD timeoutMs = 60000);
// The folder of the test program and of the tool beside it (build/bin), with its final backslash.
std::wstring ToolFolder();

// The lines of a text, each without its "\r\n" or "\n".
std::vector<std::string> SplitLines(const std::string &text);
// A file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::wstring &path);
std::wstring WidePath(const std::string &utf8);
