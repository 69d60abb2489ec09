// The kept presenters: made ahead on the library's thread once, taken by the open that comes
// (which waits for one being made and never makes a second), kept across the close while
// presenters are kept, let go at the end, and never handed out with a lost device. Against fake
// presenters from a fake maker.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

#include "api_lock.h"
#include "host_window.h"
#include "kept_presenters.h"
#include "presenter_fakes.h"

namespace {

bool NothingBeingMade()
{
    return !CountKeptPresenters().making;
}

// Runs work on a thread of its own; Finished() tells whether it returned.
class Worker {
public:
    explicit Worker(std::function<void()> work)
        : thread_([this, work] {
              work();
              finished_ = true;
          })
    {
    }
    ~Worker()
    {
        // A worker that never finished (a test that failed on a deadlock) is left behind rather
        // than joined for ever.
        if (finished_)
            thread_.join();
        else
            thread_.detach();
    }
    bool Finished() const { return finished_; }

private:
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

} // namespace

TEST(KeptPresenters, OneIsMadeAheadOnTheLibrarysThreadAndTakenByTheOpen)
{
    FakePresenter made;
    FakePresenterMaker maker;
    maker.Offer(made);
    KeepPresenters();

    MakePresenterAhead();
    MakePresenterAhead(); // one is being made: no second
    ASSERT_TRUE(PumpUntil([] { return NothingBeingMade() && CountKeptPresenters().idle == 1; }));
    ASSERT_EQ(maker.Calls().size(), 1u);
    EXPECT_NE(maker.Calls()[0].thread, GetCurrentThreadId());
    EXPECT_TRUE(maker.Calls()[0].quiet); // the maker thread writes no line

    ComPtr<IMFVideoPresenter> taken = TakePresenter();
    EXPECT_EQ(taken.Get(), &made);
    EXPECT_EQ(maker.Calls().size(), 1u); // the open made none

    // One camera renders, then one presenter is idle: neither asks for another.
    MakePresenterAhead();
    GiveBackPresenter(std::move(taken));
    EXPECT_EQ(CountKeptPresenters().idle, 1);
    EXPECT_EQ(CountKeptPresenters().inUse, 0);
    MakePresenterAhead();
    EXPECT_EQ(maker.Started(), 1);
    EXPECT_EQ(made.refs, 1); // the pool's
}

TEST(KeptPresenters, AnOpenWhileOneIsMadeAheadWaitsForItAndMakesNone)
{
    FakePresenter made;
    FakePresenterMaker maker;
    maker.Offer(made);
    maker.Hold();
    KeepPresenters();
    MakePresenterAhead();
    ASSERT_TRUE(PumpUntil([&] { return maker.Started() == 1; }));

    // The open holds the API lock, as InitializeDevice does: the maker never needs it.
    IMFVideoPresenter *taken = nullptr;
    Worker open([&] {
        ApiLockGuard lock(ApiLock());
        ComPtr<IMFVideoPresenter> presenter = TakePresenter();
        taken = presenter.Get();
        GiveBackPresenter(std::move(presenter));
    });
    ASSERT_TRUE(PumpUntil([] { return CountKeptPresenters().waiting == 1; }));
    EXPECT_FALSE(open.Finished());
    maker.Release();
    ASSERT_TRUE(PumpUntil([&] { return open.Finished(); }, 10000));
    EXPECT_EQ(taken, &made);
    EXPECT_EQ(maker.Calls().size(), 1u);
}

TEST(KeptPresenters, WithoutKeepingNothingIsMadeAheadNorKept)
{
    FakePresenter made;
    FakePresenterMaker maker;
    maker.Offer(made);
    EndKeepingPresenters();

    MakePresenterAhead();
    EXPECT_EQ(maker.Started(), 0);
    ComPtr<IMFVideoPresenter> taken = TakePresenter();
    EXPECT_EQ(taken.Get(), &made);
    ASSERT_EQ(maker.Calls().size(), 1u);
    EXPECT_EQ(maker.Calls()[0].thread, GetCurrentThreadId());
    EXPECT_FALSE(maker.Calls()[0].quiet); // an open says why it could not
    GiveBackPresenter(std::move(taken));
    EXPECT_EQ(made.refs, 0);
    EXPECT_EQ(CountKeptPresenters().idle, 0);
    EXPECT_EQ(CountKeptPresenters().inUse, 0);
}

TEST(KeptPresenters, TheEndWaitsForTheOneBeingMadeAndLetsGoOfEveryIdleOne)
{
    FakePresenter ahead, open;
    FakePresenterMaker maker;
    maker.Offer(ahead);
    maker.Offer(open);
    maker.Hold();
    KeepPresenters();
    MakePresenterAhead();
    ASSERT_TRUE(PumpUntil([&] { return maker.Started() == 1; }));

    Worker end([] { EndKeepingPresenters(); });
    ASSERT_TRUE(PumpUntil([] { return CountKeptPresenters().waiting == 1; }));
    EXPECT_FALSE(end.Finished());
    maker.Release();
    ASSERT_TRUE(PumpUntil([&] { return end.Finished(); }, 10000));
    EXPECT_EQ(ahead.refs, 0);
    EXPECT_EQ(CountKeptPresenters().idle, 0);

    // A camera still open at the end keeps its presenter until its close, which lets it go.
    KeepPresenters();
    ComPtr<IMFVideoPresenter> taken = TakePresenter();
    ASSERT_EQ(taken.Get(), &open);
    EndKeepingPresenters();
    EXPECT_EQ(open.refs, 1);
    GiveBackPresenter(std::move(taken));
    EXPECT_EQ(open.refs, 0);
}

TEST(KeptPresenters, AFailedMakeLeavesNothingCounted)
{
    FakePresenterMaker maker; // offers none: every make fails
    KeepPresenters();
    MakePresenterAhead();
    ASSERT_TRUE(PumpUntil([&] { return maker.Calls().size() == 1 && NothingBeingMade(); }));
    EXPECT_EQ(CountKeptPresenters().idle, 0);

    // The open tries once itself, and the renderer then makes its own.
    EXPECT_FALSE(TakePresenter());
    EXPECT_EQ(maker.Calls().size(), 2u);
    EXPECT_EQ(CountKeptPresenters().inUse, 0);
}

TEST(KeptPresenters, AnIdleOneWhoseDeviceIsLostIsLetGoAndReplaced)
{
    FakePresenter lost, fresh;
    FakePresenterMaker maker;
    maker.Offer(lost);
    maker.Offer(fresh);
    KeepPresenters();
    GiveBackPresenter(TakePresenter());
    ASSERT_EQ(CountKeptPresenters().idle, 1);

    lost.manager.openResult = DXVA2_E_NOT_INITIALIZED;
    ComPtr<IMFVideoPresenter> taken = TakePresenter();
    EXPECT_EQ(taken.Get(), &fresh);
    EXPECT_EQ(lost.refs, 0);
    EXPECT_EQ(CountKeptPresenters().inUse, 1);
    GiveBackPresenter(std::move(taken));
}

TEST(KeptPresenters, ADeviceCountsAsLostWhenItsManagerCannotOpenOrLockIt)
{
    const struct {
        const char *name;
        bool exposesDevice;
        HRESULT open;
        HRESULT lock;
        bool lost;
    } cases[] = {
        {"in use by the mixer", true, S_OK, DXVA2_E_VIDEO_DEVICE_LOCKED, false},
        {"no device manager to ask", false, S_OK, S_OK, false},
        {"no handle for it", true, DXVA2_E_NOT_INITIALIZED, S_OK, true},
        {"not to be locked", true, S_OK, E_FAIL, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakePresenter presenter;
        presenter.exposesDevice = c.exposesDevice;
        presenter.manager.openResult = c.open;
        presenter.manager.lockResult = c.lock;
        EXPECT_EQ(PresenterDeviceLost(&presenter), c.lost);
        EXPECT_EQ(presenter.manager.openHandles, 0);
        EXPECT_EQ(presenter.refs, 0);
        EXPECT_EQ(presenter.manager.refs, 0);
    }
}
