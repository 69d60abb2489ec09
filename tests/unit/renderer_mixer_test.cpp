// The renderer's mixer and the camera's presenter: a fresh mixer and the camera's presenter at
// every build, the renderer's mixer and the same presenter at every swap, the presenter kept at
// the close for the next open; a refused presenter or one with a lost device replaced. Against a
// fake renderer, the platform's mixer and fake presenters.
#include <gtest/gtest.h>

#include <windows.h>
#include <evr.h>
#include <mferror.h>

#include <vector>

#include "camera.h"
#include "com_holders.h"
#include "kept_presenters.h"
#include "presenter_fakes.h"
#include "renderer_mixer.h"
#include "stream_fakes.h"

namespace {

struct InitializeCall {
    bool mixer;                   // a mixer was handed in (else the renderer makes its own)
    IMFVideoPresenter *presenter; // null: the renderer makes its own
};

enum class Refuses {
    Nothing,
    Presenters,    // any presenter but its own
    WhileConnected // every call after the first, as a connected renderer on Windows
};

class FakeRenderer final : public StubBaseFilter<FakeCom<IBaseFilter, IMFVideoRenderer>> {
public:
    explicit FakeRenderer(Refuses refuses) : refuses_(refuses) {}

    HRESULT STDMETHODCALLTYPE InitializeRenderer(IMFTransform *mixer,
                                                 IMFVideoPresenter *presenter) override
    {
        calls.push_back({mixer != nullptr, presenter});
        const bool refused = (refuses_ == Refuses::Presenters && presenter != nullptr) ||
                             (refuses_ == Refuses::WhileConnected && calls.size() > 1);
        if (refused)
            return MF_E_INVALIDREQUEST;
        // Holds what it was given, as the renderer does.
        kept = presenter;
        return S_OK;
    }

    std::vector<InitializeCall> calls;
    ComPtr<IMFVideoPresenter> kept;

private:
    Refuses refuses_;
};

// The platform's mixer is a COM object.
class RendererPresenter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        KeepPresenters();
    }
    void TearDown() override
    {
        EndKeepingPresenters();
        CoUninitialize();
    }

    // A build of the camera's graph, then the swap before its teardown.
    static void BuildAndTakeDown(FakeRenderer &renderer)
    {
        IBaseFilter *filter = &renderer;
        AttachRendererMixer(DefaultCamera().renderer, filter);
        DetachRendererMixer(DefaultCamera().renderer, filter, nullptr);
    }
};

} // namespace

TEST_F(RendererPresenter, OneIsHandedToEveryBuildAndSwapAndKeptForTheNextOpen)
{
    FakePresenter presenter;
    FakePresenterMaker maker;
    maker.Offer(presenter);
    FakeRenderer renderer(Refuses::Nothing);
    BuildAndTakeDown(renderer);
    BuildAndTakeDown(renderer);

    ASSERT_EQ(renderer.calls.size(), 4u);
    // A fresh mixer at a build, the renderer's own at a swap.
    const bool mixers[] = {true, false, true, false};
    for (size_t i = 0; i < renderer.calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(renderer.calls[i].mixer, mixers[i]);
        EXPECT_EQ(renderer.calls[i].presenter, &presenter);
    }

    // The close keeps it, and the next camera's renderer gets it without a make.
    ReleaseRendererPresenter(DefaultCamera().renderer);
    EXPECT_EQ(CountKeptPresenters().idle, 1);
    FakeRenderer next(Refuses::Nothing);
    BuildAndTakeDown(next);
    ReleaseRendererPresenter(DefaultCamera().renderer);
    ASSERT_FALSE(next.calls.empty());
    EXPECT_EQ(next.calls[0].presenter, &presenter);
    EXPECT_EQ(maker.Calls().size(), 1u);

    // At the end the library lets go: the renderers' references are the last ones.
    EndKeepingPresenters();
    renderer.kept.Reset();
    next.kept.Reset();
    EXPECT_EQ(presenter.refs, 0);
}

TEST_F(RendererPresenter, ARefusedPresenterIsReplacedOnceThenTheRendererMakesItsOwn)
{
    const struct {
        const char *name;
        Refuses refuses;
        // The presenter of each call: 0 none (the renderer's own), 1 the first made, 2 the second.
        std::vector<int> presenters;
        int idleAfterClose;
    } cases[] = {
        // Ours refused at the build, and a fresh one too: the renderer's own, also at the swap.
        {"refuses presenters", Refuses::Presenters, {1, 2, 0, 0}, 0},
        // Connected and refusing any change: the swap is left to the renderer's disconnection,
        // and the presenter it has is not at fault.
        {"refuses while connected", Refuses::WhileConnected, {1, 1}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakePresenter first, second;
        {
            FakePresenterMaker maker;
            maker.Offer(first);
            maker.Offer(second);
            KeepPresenters();
            FakeRenderer renderer(c.refuses);
            BuildAndTakeDown(renderer);
            ReleaseRendererPresenter(DefaultCamera().renderer);
            EXPECT_EQ(CountKeptPresenters().idle, c.idleAfterClose);

            ASSERT_EQ(renderer.calls.size(), c.presenters.size());
            IMFVideoPresenter *const made[] = {nullptr, &first, &second};
            for (size_t i = 0; i < renderer.calls.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(renderer.calls[i].presenter, made[c.presenters[i]]);
            }
            renderer.kept.Reset();
        }
        EXPECT_EQ(first.refs, 0);
        EXPECT_EQ(second.refs, 0);
    }
}

TEST_F(RendererPresenter, ARendererThatRefusedOursIsNotOfferedOneAgainUntilTheNextOpen)
{
    FakePresenter first, second, third;
    FakePresenterMaker maker;
    maker.Offer(first);
    maker.Offer(second);
    maker.Offer(third);
    FakeRenderer refusing(Refuses::Presenters);
    BuildAndTakeDown(refusing);
    const size_t afterFirstBuild = refusing.calls.size();
    BuildAndTakeDown(refusing); // a format change: no presenter made for it
    ASSERT_EQ(refusing.calls.size(), afterFirstBuild + 2);
    EXPECT_EQ(refusing.calls[afterFirstBuild].presenter, nullptr);
    EXPECT_EQ(maker.Calls().size(), 2u);
    ReleaseRendererPresenter(DefaultCamera().renderer);

    // The next camera's renderer is offered one again.
    FakeRenderer accepting(Refuses::Nothing);
    BuildAndTakeDown(accepting);
    ReleaseRendererPresenter(DefaultCamera().renderer);
    ASSERT_FALSE(accepting.calls.empty());
    EXPECT_EQ(accepting.calls[0].presenter, &third);
    accepting.kept.Reset();
}

TEST_F(RendererPresenter, APresenterWhoseDeviceWasLostIsReplacedAtTheNextBuild)
{
    FakePresenter lost, fresh;
    FakePresenterMaker maker;
    maker.Offer(lost);
    maker.Offer(fresh);
    FakeRenderer renderer(Refuses::Nothing);
    BuildAndTakeDown(renderer);

    lost.manager.lockResult = E_FAIL; // the device cannot be had any more
    BuildAndTakeDown(renderer);
    ASSERT_EQ(renderer.calls.size(), 4u);
    EXPECT_EQ(renderer.calls[1].presenter, &lost);
    EXPECT_EQ(renderer.calls[2].presenter, &fresh);
    EXPECT_EQ(renderer.calls[3].presenter, &fresh);
    EXPECT_EQ(lost.refs, 0); // the library let go, and the renderer holds the fresh one

    ReleaseRendererPresenter(DefaultCamera().renderer);
    renderer.kept.Reset();
}
