// The tool's capture of the library's log, in this process: each text the library hands its log
// callback becomes stamped lines in the log file, in the order written, with the writing thread's
// id; the memory keeps the last lines; the exit code is the last line.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "library.h"
#include "library_log.h"
#include "tool_process.h"

namespace {

struct Stamped {
    std::string thread;
    std::string text;
};

// The log's stamped lines.
std::vector<Stamped> CapturedLines(const std::string &file)
{
    std::vector<Stamped> lines;
    const std::regex stamped("[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} \\[([0-9a-f]{4,})\\] (.*)");
    for (const std::string &line : SplitLines(ReadWholeFile(WidePath(file)))) {
        std::smatch match;
        if (std::regex_match(line, match, stamped))
            lines.push_back({match[1], match[2]});
    }
    return lines;
}

std::vector<std::string> CapturedTexts(const std::string &file)
{
    std::vector<std::string> texts;
    for (const Stamped &line : CapturedLines(file))
        texts.push_back(line.text);
    return texts;
}

std::string ThreadStamp(DWORD id)
{
    char text[16];
    snprintf(text, sizeof(text), "%04lx", static_cast<unsigned long>(id));
    return text;
}

class LogCapture : public testing::Test {
protected:
    void SetUp() override { cli::StartLogCapture(file_, "log capture test"); }
    void TearDown() override
    {
        cli::StopLogCapture(0);
        DeleteFileW(WidePath(file_).c_str());
    }

    static void Hand(const wchar_t *text) { cli::OnLibraryLog(nullptr, UVCCAM_LOG_ALL, text); }

    std::string file_ = "cli-log-capture-test.log";
};

TEST_F(LogCapture, ATextOfSeveralLinesGivesOneStampedLineEach)
{
    Hand(L"first\r\n\r\nsecond\nthird");
    Hand(L"\r\n"); // the library's line end, written on its own: no line
    Hand(L"InitCapFilters ++ ");
    cli::StopLogCapture(0);
    EXPECT_EQ(CapturedTexts(file_),
              (std::vector<std::string>{"first", "second", "third", "InitCapFilters ++ "}));
}

TEST_F(LogCapture, ALongTextIsCutAndSaysSo)
{
    const std::wstring longText(9000, L'x');
    Hand(longText.c_str());
    cli::StopLogCapture(0);
    const std::vector<std::string> texts = CapturedTexts(file_);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], std::string(8192, 'x') + " [cut]");
}

// The header first, the exit code last: after the stop nothing the library writes reaches the
// file.
TEST_F(LogCapture, TheExitCodeIsTheLastLine)
{
    cli::LoadUvccam();
    cli::StopLogCapture(3);
    int32_t count = -1;
    cli::Uvccam().ReleaseDeviceList(cli::Uvccam().GetAvailableDevices(&count));
    const std::vector<std::string> lines = SplitLines(ReadWholeFile(WidePath(file_)));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "# uvccam log of: log capture test");
    EXPECT_EQ(lines.back(), "# exit code 3");
}

// Through the loaded library: its debugger lines and its failure lines, each on the thread that
// wrote it, in order.
TEST_F(LogCapture, TheLibrarysLinesArriveStampedWithTheirThread)
{
    cli::LoadUvccam();
    const uint64_t mark = cli::LogPosition();
    cli::Uvccam().StartPreview(); // no camera open: its first line, then the failure's
    DWORD other = 0;
    std::thread([&] {
        other = GetCurrentThreadId();
        cli::Uvccam().StopPreview();
    }).join();
    cli::StopLogCapture(0);

    std::vector<Stamped> lines;
    for (const Stamped &line : CapturedLines(file_))
        if (line.text.starts_with("StartPreview") || line.text.starts_with("StopPreview"))
            lines.push_back(line);
    const std::string own = ThreadStamp(GetCurrentThreadId());
    ASSERT_EQ(lines.size(), 3u) << CapturedTexts(file_).size();
    EXPECT_EQ(lines[0].text, "StartPreview ++");
    EXPECT_EQ(lines[0].thread, own);
    EXPECT_EQ(lines[1].text, "StartPreview: no camera is open");
    EXPECT_EQ(lines[1].thread, own);
    EXPECT_EQ(lines[2].text, "StopPreview: no camera is open");
    EXPECT_EQ(lines[2].thread, ThreadStamp(other));
    // The memory keeps the same lines.
    const std::vector<cli::LogLine> kept = cli::LogLinesSince(mark, other);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back().text, "StopPreview: no camera is open");
}

TEST_F(LogCapture, TheMemoryKeepsTheLastLinesAndCountsTheRest)
{
    // More lines than the memory holds (32768), each with its number.
    const uint64_t start = cli::LogPosition();
    constexpr int kLines = 40000;
    for (int i = 0; i < kLines; ++i) {
        wchar_t text[32];
        swprintf(text, 32, L"line %d\r\n", i);
        Hand(text);
    }
    uint64_t lost = 0;
    const std::vector<cli::LogLine> kept = cli::LogLinesSince(start, 0, &lost);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.size() + lost, static_cast<size_t>(kLines));
    EXPECT_LE(kept.size(), 32768u);
    EXPECT_EQ(kept.back().text, "line 39999");
    EXPECT_EQ(kept.front().text, "line " + std::to_string(lost));
    for (size_t i = 1; i < kept.size(); ++i)
        ASSERT_EQ(kept[i].number, kept[i - 1].number + 1);
}

} // namespace
