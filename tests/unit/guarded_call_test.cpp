// The one catch-all behind every export and internal routine: what it writes for an exception,
// what it answers, and that an export's body runs under the API lock.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "guarded_call.h"
#include "log_capture.h"

namespace {

// Has a return type only so that it fits the wrappers, which pass on the body's int; it never
// returns one.
int Throwing() { throw std::runtime_error("the routine failed"); }

// Whether another thread could take the API lock right now.
bool LockFreeForOthers()
{
    // Asked from a second thread because a try_lock by the thread that already holds the lock
    // would prove nothing: a recursive mutex lets it in, and for a plain one it is undefined.
    bool taken = false;
    std::thread other([&] {
        taken = ApiLock().try_lock();
        if (taken)
            ApiLock().unlock();
    });
    // Joining before taken is read makes the plain bool enough, with no race between the threads.
    other.join();
    return taken;
}

} // namespace

// The body never returns, so -7 can only be the wrapper's own answer. The logged and export
// wrappers write the text and then a separate line end, the direct one only the text. Without a
// text nothing is written, but the answer stays -7.
TEST(GuardedCall, AnExceptionWritesItsTextWhereTheWrapperSendsIt)
{
    struct Case {
        const char *name;
        int (*run)();
        std::vector<std::wstring> lines;
    };
    const Case cases[] = {
        {"logged", [] { return CatchLogged(L"Exception Logged...\r\n", -7, Throwing); },
         {L"Exception Logged...\r\n", L"\r\n"}},
        {"direct", [] { return CatchDirect(L"Exception Direct...\r\n", -7, Throwing); },
         {L"Exception Direct...\r\n"}},
        {"export", [] { return GuardedCall(L"Exception Export...\r\n", -7, Throwing); },
         {L"Exception Export...\r\n", L"\r\n"}},
        {"logged without a text", [] { return CatchLogged(nullptr, -7, Throwing); }, {}},
        {"direct without a text", [] { return CatchDirect(nullptr, -7, Throwing); }, {}},
        {"export without a text", [] { return GuardedCall(nullptr, -7, Throwing); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each row, so one row's lines are not counted in the next.
        LogCapture log;
        EXPECT_EQ(c.run(), -7);
        EXPECT_EQ(log.Lines(), c.lines);
    }
}

TEST(GuardedCall, TheBodysResultPassesAndOnlyAnExportHoldsTheLock)
{
    LogCapture log;
    // Both flags start as the opposite of what is expected, so a body that was never run fails the
    // test.
    bool freeInExport = true;
    bool freeInRoutine = false;
    EXPECT_EQ(GuardedCall(L"never", 0, [&] {
                  freeInExport = LockFreeForOthers();
                  return 41;
              }),
              41);
    EXPECT_EQ(CatchLogged(L"never", 0, [&] {
                  freeInRoutine = LockFreeForOthers();
                  return 42;
              }),
              42);
    EXPECT_FALSE(freeInExport);
    EXPECT_TRUE(freeInRoutine);
    EXPECT_TRUE(LockFreeForOthers()) << "the export gave the lock back";
    // The text "never" would be written only for an exception, and neither body throws.
    EXPECT_TRUE(log.Lines().empty());
}
