// The hand-over: work queued for a thread runs there, in order, once that thread is outside the
// exports; tied to its camera; only for a live library window of that very thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "camera.h"
#include "export_scope.h"
#include "guarded_call.h"
#include "hand_over.h"
#include "host_window.h"
#include "library_state.h"
#include "library_window.h"
#include "log_capture.h"
#include "uvccam.h"

namespace {

class HandOverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        here.thread = GetCurrentThreadId();
        here.window = MakeLibraryWindow();
        ASSERT_NE(here.window, nullptr);
        savedSerial = DefaultCamera().deviceOpenSerial.load();
    }
    void TearDown() override
    {
        RunHandedWork(); // nothing of one test is left for the next
        DefaultCamera().deviceOpenSerial = savedSerial;
    }

    // Queues one item that records its number when it runs.
    HandOverId Record(int number, unsigned openSerial = 0,
                      HandOverRun when = HandOverRun::OnDrain)
    {
        return HandOver(here, openSerial, [this, number] { ran.push_back(number); }, when);
    }

    // As a thread inside an export: the count the library keeps for it.
    template <typename Body>
    void InsideAnExport(Body body)
    {
        GuardedCall(nullptr, 0, [&] {
            body();
            return 0;
        });
    }

    HandOverTarget here;
    std::vector<int> ran;
    unsigned savedSerial = 0;
};

} // namespace

TEST_F(HandOverTest, ItemsRunInTheOrderTheyCameOnceTheDrainComes)
{
    for (int i = 1; i <= 3; ++i)
        ASSERT_NE(Record(i), 0u);
    EXPECT_TRUE(HandedWorkWaitsHere());
    EXPECT_TRUE(ran.empty()) << "nothing runs before the drain";
    // The drain message was posted to the library window; handling it runs the items.
    ASSERT_TRUE(PumpUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(HandedWorkWaitsHere());
}

// Work handed while this thread is inside exports waits for the outermost one, whose end posts
// the drain: none of it runs inside, the order holds across the nesting.
TEST_F(HandOverTest, WorkQueuedInsideNestedExportsRunsAfterTheOutermostInOrder)
{
    InsideAnExport([&] {
        Record(1);
        InsideAnExport([&] {
            Record(2);
            RunHandedWork(); // a drain handled inside an export (a wait that pumps) runs nothing
            EXPECT_TRUE(ran.empty());
        });
        Record(3);
        RunHandedWork();
        EXPECT_TRUE(ran.empty());
    });
    EXPECT_EQ(ExportDepth(), 0);
    EXPECT_TRUE(ran.empty());
    ASSERT_TRUE(PumpUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

// What an item hands to its own thread while it runs (a status that comes while a handed export
// waits for the graph) is taken by the same drain, after it: nothing is left for a later one.
TEST_F(HandOverTest, ADrainTakesTheWorkThatComesWhileItRuns)
{
    HandOver(here, 0, [&] {
        ran.push_back(1);
        InsideAnExport([&] { Record(2); });
        Record(3);
    });
    RunHandedWork();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(HandedWorkWaitsHere());
}

TEST_F(HandOverTest, AFullQueueRefusesTheNextItemAndTakesItemsAgainOnceDrained)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ran.clear();
        for (size_t i = 0; i < kMaxHandOversPerThread; ++i)
            ASSERT_NE(Record(static_cast<int>(i)), 0u);
        EXPECT_EQ(Record(-1), 0u);
        RunHandedWork();
        ASSERT_EQ(ran.size(), kMaxHandOversPerThread);
        for (size_t i = 0; i < ran.size(); ++i)
            EXPECT_EQ(ran[i], static_cast<int>(i));
    }
}

TEST_F(HandOverTest, WorkTiedToACameraRunsOnlyWhileThatCameraIsTheLibrarys)
{
    DefaultCamera().deviceOpenSerial = 7;
    Record(1, 7);
    Record(2, 6); // a camera closed before this one was opened
    Record(3, 0); // tied to none
    RunHandedWork();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

// Taking back is for a thread that stopped handling its messages: once its drain has begun, what
// it queued is its own again.
TEST_F(HandOverTest, WorkIsTakenBackOnlyBeforeItsThreadBeginsADrain)
{
    const HandOverId first = Record(1);
    Record(2);
    EXPECT_TRUE(TakeBackHandOver(first));
    EXPECT_FALSE(TakeBackHandOver(first));
    HandOverId third = 0;
    bool takenBackWhileDraining = true;
    HandOver(here, 0, [&] { takenBackWhileDraining = TakeBackHandOver(third); });
    third = Record(3);
    RunHandedWork();
    EXPECT_EQ(ran, (std::vector<int>{2, 3}));
    EXPECT_FALSE(takenBackWhileDraining);
    EXPECT_FALSE(TakeBackHandOver(12345));
}

// Only a live library window of the target thread itself will hear the drain: a handle of
// another thread's window (as a handle that outlived its thread may come to be), a window that is
// not the library's, or a destroyed one is refused, and nothing is queued.
TEST_F(HandOverTest, OnlyALiveLibraryWindowOfTheThreadIsATarget)
{
    std::atomic<HWND> otherThreadsWindow{nullptr};
    DWORD otherThread = 0;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
        otherThread = GetCurrentThreadId();
        otherThreadsWindow = MakeLibraryWindow();
        WaitForSingleObject(done, 10000);
    });
    ASSERT_TRUE(PumpUntil([&] { return otherThreadsWindow.load() != nullptr; }));
    HostWindow notLibrarys;
    HWND destroyed = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     nullptr, nullptr);
    DestroyWindow(destroyed);

    struct Case {
        const char *name;
        HandOverTarget target;
    };
    const Case cases[] = {
        {"another thread's library window", {GetCurrentThreadId(), otherThreadsWindow}},
        {"a window that is not the library's", {GetCurrentThreadId(), notLibrarys.Handle()}},
        {"a destroyed window", {GetCurrentThreadId(), destroyed}},
        {"no window", {GetCurrentThreadId(), nullptr}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(IsLiveTarget(c.target));
        EXPECT_EQ(HandOver(c.target, 0, [&] { ran.push_back(1); }), 0u);
    }
    EXPECT_TRUE(IsLiveTarget({GetCurrentThreadId(), here.window}));
    EXPECT_TRUE(IsLiveTarget({otherThread, otherThreadsWindow}));
    RunHandedWork();
    EXPECT_TRUE(ran.empty());
    SetEvent(done);
    other.join();
    CloseHandle(done);
    EXPECT_FALSE(IsLiveTarget({otherThread, otherThreadsWindow})) << "gone with its thread";
}

// Library-internal work (a graph a removal left) also runs at the thread's next export; an item
// that throws leaves the export's count as it was.
TEST_F(HandOverTest, InternalWorkRunsAtTheNextExportEvenWhenItThrows)
{
    HandOver(here, 0, [] { throw std::runtime_error("a failing release"); },
             HandOverRun::OnDrainOrExportEntry);
    Record(1, 0, HandOverRun::OnDrainOrExportEntry);
    Record(2); // for the drain only
    int depthInside = -1;
    EXPECT_EQ(GuardedCall(nullptr, -1, [&] {
                  depthInside = ExportDepth();
                  return 5;
              }),
              5);
    EXPECT_EQ(depthInside, 1);
    EXPECT_EQ(ExportDepth(), 0);
    EXPECT_EQ(ran, std::vector<int>{1});
    RunHandedWork();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    static_assert(noexcept(ExportScope()), "an export's count always comes back down");
}

// A graph export called inside the FrameCallback waits for the callback to return, and what comes
// behind it waits too; without a live library window on the device's thread it is refused.
TEST_F(HandOverTest, WorkHandedInTheFrameCallbackWaitsForTheCallbackToReturn)
{
    const DWORD savedThread = DefaultCamera().deviceOwnerThread.load();
    HWND savedWindow = DefaultCamera().hOpenerWnd.load();
    DefaultCamera().deviceOwnerThread = GetCurrentThreadId();
    DefaultCamera().hOpenerWnd = here.window;
    DefaultCamera().deviceOpenSerial = 3;

    HANDLE inside = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE mayReturn = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    int32_t answer = -99, refused = -99, notRunning = -99;
    std::thread callback([&] {
        answer = HandOverFromFrameCallback(L"StopPreview", UVCCAM_OK, 3, [&] { ran.push_back(1); });
        notRunning = HandOverFromFrameCallback(L"StopPreview", UVCCAM_NOT_RUNNING, 3,
                                               [&] { ran.push_back(-1); });
        SetEvent(inside);
        WaitForSingleObject(mayReturn, 10000);
        ReleaseWorkHandedInFrameCallback(); // the callback's end
    });
    ASSERT_EQ(WaitForSingleObject(inside, 5000), WAIT_OBJECT_0);
    Record(2);
    RunHandedWork();
    EXPECT_TRUE(ran.empty()) << "the callback has not returned";

    {
        DefaultCamera().hOpenerWnd = nullptr; // the device's thread never called InitializeDShow
        LogCapture log;
        refused = HandOverFromFrameCallback(L"StopPreview", UVCCAM_OK, 3, [&] { ran.push_back(-2); });
        EXPECT_EQ(log.Lines(), (std::vector<std::wstring>{
                                   L"StopPreview inside FrameCallback: no window on the device's "
                                   L"thread to hand it to",
                                   L"\r\n"}));
        DefaultCamera().hOpenerWnd = here.window;
    }
    SetEvent(mayReturn);
    callback.join();
    EXPECT_EQ(answer, UVCCAM_OK);
    EXPECT_EQ(notRunning, UVCCAM_NOT_RUNNING);
    EXPECT_EQ(refused, UVCCAM_FAILED);
    // The callback's end posted the drain.
    EXPECT_TRUE(PumpUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));

    CloseHandle(inside);
    CloseHandle(mayReturn);
    DefaultCamera().deviceOwnerThread = savedThread;
    DefaultCamera().hOpenerWnd = savedWindow;
}
