// The tests' capture of the debugger output, as the tests nest it: a fixture's capture around a
// test's own, or a second capture taken for one step of a test.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "log_capture.h"

using Lines = std::vector<std::wstring>;

TEST(LogCapture, AnInnerCaptureNeitherHidesLinesFromTheOuterOneNorEndsIt)
{
    LogCapture outer;
    OutputDebugStringW(L"before");
    {
        LogCapture inner;
        OutputDebugStringW(L"during");
        EXPECT_EQ(inner.Lines(), Lines{L"during"});
        inner.Clear();
        EXPECT_TRUE(inner.Lines().empty());
        OutputDebugStringW(L"after the inner clear");
        EXPECT_EQ(inner.Lines(), Lines{L"after the inner clear"});
    }
    OutputDebugStringW(L"after");
    EXPECT_EQ(outer.Lines(), (Lines{L"before", L"during", L"after the inner clear", L"after"}));

    outer.Clear();
    OutputDebugStringW(L"last");
    EXPECT_EQ(outer.Lines(), Lines{L"last"});
}

TEST(LogCapture, ACaptureBegunAfterTheOthersEndedSeesOnlyItsOwnLines)
{
    {
        LogCapture first;
        OutputDebugStringW(L"first");
    }
    OutputDebugStringW(L"between");
    LogCapture second;
    OutputDebugStringW(L"second");
    EXPECT_EQ(second.Lines(), Lines{L"second"});
}
