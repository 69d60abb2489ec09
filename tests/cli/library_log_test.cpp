// The tool's capture of the debugger output, in this process: each text once, whichever of the
// two debug-print exceptions carries it, and stamped.
#include <gtest/gtest.h>

#include <regex>

#include "library_log.h"
#include "tool_process.h"

namespace {

constexpr DWORD kDbgPrintExceptionC = 0x40010006;
constexpr DWORD kDbgPrintExceptionWideC = 0x4001000A;

// What OutputDebugStringW does on Windows 10 and later when nobody handles the wide exception:
// the wide exception with both copies of the text, then the narrow one with the ANSI copy.
void RaiseAsWindows10(const wchar_t *wide, const char *ansi)
{
    const ULONG_PTR wideArgs[4] = {wcslen(wide) + 1, reinterpret_cast<ULONG_PTR>(wide),
                                   strlen(ansi) + 1, reinterpret_cast<ULONG_PTR>(ansi)};
    RaiseException(kDbgPrintExceptionWideC, 0, 4, wideArgs);
    const ULONG_PTR narrowArgs[2] = {strlen(ansi) + 1, reinterpret_cast<ULONG_PTR>(ansi)};
    RaiseException(kDbgPrintExceptionC, 0, 2, narrowArgs);
}

void RaiseNarrow(const char *ansi)
{
    const ULONG_PTR args[2] = {strlen(ansi) + 1, reinterpret_cast<ULONG_PTR>(ansi)};
    RaiseException(kDbgPrintExceptionC, 0, 2, args);
}

// Catches what the capture passes on, as OutputDebugString's own handler does.
LONG CALLBACK EndDebugPrint(EXCEPTION_POINTERS *pointers)
{
    const DWORD code = pointers->ExceptionRecord->ExceptionCode;
    return code == kDbgPrintExceptionC || code == kDbgPrintExceptionWideC
               ? EXCEPTION_CONTINUE_EXECUTION
               : EXCEPTION_CONTINUE_SEARCH;
}

// The texts of the log's stamped lines.
std::vector<std::string> CapturedTexts(const std::string &file)
{
    std::vector<std::string> texts;
    const std::regex stamped("[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} \\[[0-9a-f]{4,}\\] (.*)");
    for (const std::string &line : SplitLines(ReadWholeFile(WidePath(file)))) {
        std::smatch match;
        if (std::regex_match(line, match, stamped))
            texts.push_back(match[1]);
    }
    return texts;
}

class LogCapture : public testing::Test {
protected:
    void SetUp() override
    {
        // Last in the chain: the capture, installed first in it, sees every exception before.
        ender_ = AddVectoredExceptionHandler(0, EndDebugPrint);
        cli::StartLogCapture(file_, "log capture test");
    }
    void TearDown() override
    {
        cli::StopLogCapture(0);
        RemoveVectoredExceptionHandler(ender_);
        DeleteFileW(WidePath(file_).c_str());
    }

    std::string file_ = "cli-log-capture-test.log";
    PVOID ender_ = nullptr;
};

TEST_F(LogCapture, BothExceptionsOfOneTextGiveOneLine)
{
    RaiseAsWindows10(L"InitDShow....\r\n", "InitDShow....\r\n");
    RaiseAsWindows10(L"InitDShow....\r\n", "InitDShow....\r\n");
    cli::StopLogCapture(0);
    EXPECT_EQ(CapturedTexts(file_), (std::vector<std::string>{"InitDShow....", "InitDShow...."}));
}

TEST_F(LogCapture, TheNarrowExceptionAloneIsCaptured)
{
    // Wine, and OutputDebugStringA everywhere.
    RaiseNarrow("Vid = 2bd9,Pid = 0011\n");
    RaiseAsWindows10(L"wide\r\n", "wide\r\n");
    RaiseNarrow("Vid = 2bd9,Pid = 0011\n");
    cli::StopLogCapture(0);
    EXPECT_EQ(CapturedTexts(file_), (std::vector<std::string>{"Vid = 2bd9,Pid = 0011", "wide",
                                                              "Vid = 2bd9,Pid = 0011"}));
}

TEST_F(LogCapture, OutputDebugStringReachesTheLog)
{
    OutputDebugStringW(L"GetUniqueID is passed...\r\n");
    OutputDebugStringA("At end g_imonikerIndx_vid=1\n");
    cli::StopLogCapture(0);
    EXPECT_EQ(CapturedTexts(file_),
              (std::vector<std::string>{"GetUniqueID is passed...", "At end g_imonikerIndx_vid=1"}));
}

TEST_F(LogCapture, ATextOfSeveralLinesGivesOneStampedLineEach)
{
    OutputDebugStringW(L"first\r\n\r\nsecond\nthird");
    OutputDebugStringW(L"\r\n"); // the library's line end, written on its own: no line
    cli::StopLogCapture(0);
    EXPECT_EQ(CapturedTexts(file_), (std::vector<std::string>{"first", "second", "third"}));
}

} // namespace
