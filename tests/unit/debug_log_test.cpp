/*
 * Checks what the log functions send to the debugger by reading it back through a LogCapture. The
 * capture is declared before any DeferredLog, so it is still listening when the deferred scope
 * ends and writes. Inner braces end that scope early, which lets a test look at the output both
 * before and after.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "debug_log.h"
#include "log_capture.h"

TEST(DebugLog, WritesTheTextThenASeparateLineEnd)
{
    LogCapture log;
    DebugLog(1, L"Vid = %s,Pid = %s\r\n", L"abcd", L"12ef");
    // An ASSERT, so that a missing line ends the test before the indexing below.
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0], L"Vid = abcd,Pid = 12ef\r\n"); // %s takes a wide string
    EXPECT_EQ(log.Lines()[1], L"\r\n");
}

TEST(DebugLog, WritesNothingWithTheFlagCleared)
{
    LogCapture log;
    DebugLog(0, L"never %d", 1);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(DebugLog, CutsALongTextAt2046Characters)
{
    LogCapture log;
    std::wstring longText(3000, L'x');
    DebugLog(1, L"%s", longText.c_str());
    // The line end is a write of its own, so cutting 3000 characters to 2046 does not lose it.
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0], std::wstring(2046, L'x'));
    EXPECT_EQ(log.Lines()[1], L"\r\n");
}

TEST(DebugLog, DirectTextsGoOutAsTheyStand)
{
    LogCapture log;
    WriteDirect(L"StartPreview ++\r\n");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], L"StartPreview ++\r\n");
}

TEST(DeferredLog, KeepsEveryWriteUntilItEndsThenWritesThemInOrder)
{
    LogCapture log;
    {
        DeferredLog deferred;
        DebugLog(1, L"first %d", 1);
        WriteDirect(L"second\r\n");
        EXPECT_TRUE(log.Lines().empty());
    }
    // Three entries from two calls: DebugLog adds its line end separately, WriteDirect adds
    // nothing.
    EXPECT_EQ(log.Lines(), (std::vector<std::wstring>{L"first 1", L"\r\n", L"second\r\n"}));
}

TEST(DeferredLog, OnlyTheOutermostScopeWrites)
{
    LogCapture log;
    {
        DeferredLog outer;
        WriteDirect(L"a");
        {
            DeferredLog inner;
            WriteDirect(L"b");
        }
        // The inner scope has ended by now, yet its text is still held back.
        EXPECT_TRUE(log.Lines().empty());
        WriteDirect(L"c");
    }
    EXPECT_EQ(log.Lines(), (std::vector<std::wstring>{L"a", L"b", L"c"}));
}

TEST(DeferredLog, OutputBeyondWhatItHoldsStillGoesOutInOrder)
{
    // The cases strain the number of writes (100 of 3 characters), the total (12 times 2046 is
    // 24552 characters) and the size of a single text (9000).
    const struct {
        const char *name;
        size_t writes;
        size_t chars;
    } cases[] = {
        {"many short writes", 100, 3},
        {"long lines", 12, 2046},
        {"one text longer than the scope holds", 1, 9000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::wstring> written;
        LogCapture log;
        {
            DeferredLog deferred;
            WriteDirect(L"before");
            written.push_back(L"before");
            for (size_t i = 0; i < c.writes; ++i) {
                // Neighbouring writes get different letters, so a swapped or dropped one shows;
                // the letters start again at 'a' with i = 26.
                written.push_back(std::wstring(c.chars, static_cast<wchar_t>(L'a' + i % 26)));
                WriteDirect(written.back().c_str());
            }
            WriteDirect(L"after");
            written.push_back(L"after");
        }
        EXPECT_EQ(log.Lines(), written);
    }
}

TEST(DeferredLog, TheHostSeesTheLastErrorTheCallLeft)
{
    LogCapture log;
    {
        DeferredLog deferred;
        WriteDirect(L"line");
        // Set after the write, so the output made as the scope ends must leave this value in
        // place.
        SetLastError(1234);
    }
    EXPECT_EQ(GetLastError(), 1234u);
    EXPECT_EQ(log.Lines(), std::vector<std::wstring>{L"line"});
}

TEST(DeferredLog, AnotherThreadsOutputIsNotKept)
{
    LogCapture log;
    DeferredLog deferred;
    // Joined while deferred is still alive, so the line can be there only if keeping applies to
    // the scope's own thread.
    std::thread([] { WriteDirect(L"other thread"); }).join();
    EXPECT_EQ(log.Lines(), std::vector<std::wstring>{L"other thread"});
}
