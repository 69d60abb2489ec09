#include <gtest/gtest.h>

#include <string>

#include "debug_log.h"
#include "log_capture.h"

TEST(DebugLog, WritesTheTextThenASeparateLineEnd)
{
    LogCapture log;
    DebugLog(1, L"Vid = %s,Pid = %s\r\n", L"abcd", L"12ef");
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
