// The renderer's kept presenter: handed in at every build and every swap, the renderer's own
// where it refuses ours, let go at the close. Against a fake renderer with the platform's mixer
// and presenter.
#include <gtest/gtest.h>

#include <windows.h>
#include <evr.h>
#include <mferror.h>

#include <vector>

#include "com_holders.h"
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

// The platform's mixer and presenter are COM objects.
class RendererPresenter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

} // namespace

TEST_F(RendererPresenter, OneIsHandedToEveryBuildAndSwapUntilTheClose)
{
    FakeRenderer renderer(Refuses::Nothing);
    IBaseFilter *filter = &renderer;
    ASSERT_EQ(AttachRendererMixer(filter), S_OK);
    DetachRendererMixer(filter, nullptr);
    ASSERT_EQ(AttachRendererMixer(filter), S_OK);
    DetachRendererMixer(filter, nullptr);

    ASSERT_EQ(renderer.calls.size(), 4u);
    IMFVideoPresenter *const presenter = renderer.calls[0].presenter;
    ASSERT_NE(presenter, nullptr);
    const bool mixers[] = {true, false, true, false}; // a fresh one at a build, the renderer's at a swap
    for (size_t i = 0; i < renderer.calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(renderer.calls[i].mixer, mixers[i]);
        EXPECT_EQ(renderer.calls[i].presenter, presenter);
    }

    // At the close the library lets go of it: the renderer's is the last reference.
    ReleaseRendererPresenter();
    renderer.kept->AddRef();
    EXPECT_EQ(renderer.kept->Release(), 1u);
    renderer.kept.Reset();
    EXPECT_EQ(renderer.refs, 0);
}

TEST_F(RendererPresenter, ARendererThatRefusesOneIsGivenNone)
{
    const struct {
        const char *name;
        Refuses refuses;
        std::vector<bool> presenterGiven; // per call, in order
    } cases[] = {
        // Any presenter of ours refused: the renderer makes its own, at the build and the swap.
        {"refuses presenters", Refuses::Presenters, {true, false, true, false}},
        // Connected and refusing any change: the swap is left to the renderer's disconnection.
        {"refuses while connected", Refuses::WhileConnected, {true, true, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeRenderer renderer(c.refuses);
        IBaseFilter *filter = &renderer;
        EXPECT_EQ(AttachRendererMixer(filter), S_OK);
        DetachRendererMixer(filter, nullptr);
        ReleaseRendererPresenter();

        ASSERT_EQ(renderer.calls.size(), c.presenterGiven.size());
        for (size_t i = 0; i < renderer.calls.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(renderer.calls[i].presenter != nullptr, c.presenterGiven[i]);
        }
        renderer.kept.Reset();
    }
}
