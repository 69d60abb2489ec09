// CaptureStillFrame and GetAverageFrameRate on fakes: what the trigger needs, what it sends, and
// the renderer's rate arithmetic (the real renderer under Wine offers no reading at all).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera.h"
#include "stream_fixture.h"
#include "uvccam.h"

namespace {

// Puts a complete still branch behind the default camera: pin configuration, video control, sample
// grabber and still pin. SetUp assigns all the pieces again whenever it is called, so a test can
// call it to restore what it removed.
class StillTrigger : public StreamOnFakes {
protected:
    void SetUp() override
    {
        StreamOnFakes::SetUp();
        // Both fakes append to the same list, which makes the order between the grabber and the
        // video control visible.
        videoControl.calls = &calls;
        grabber.calls = &calls;
        DefaultCamera().pSSC = &stillConfig;
        DefaultCamera().pVideoControl = &videoControl;
        DefaultCamera().pGrabber = &grabber;
        DefaultCamera().pStillCapturePin = &stillPin;
    }
    std::vector<std::string> calls;
};

} // namespace

TEST_F(StillTrigger, ArmsTheGrabberThenTriggersTheStillPin)
{
    EXPECT_EQ(CaptureStillFrame(), 0);
    EXPECT_EQ(CaptureStillFrame(), 0);
    // Re-armed for every still: the grabber passes one sample per arming.
    EXPECT_EQ(calls, (std::vector<std::string>{"SetOneShot TRUE", "SetMode 8", "SetOneShot TRUE",
                                               "SetMode 8"}));
    EXPECT_EQ(videoControl.modePin, static_cast<IPin *>(&stillPin));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(StillTrigger, ARefusedTriggerIsLoggedButAnswersZero)
{
    videoControl.setModeResult = E_FAIL;
    // The return value does not tell a caller that the trigger was refused; only the log does.
    EXPECT_EQ(CaptureStillFrame(), 0);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind(L"Error CaptureStillFrame....0x80004005 ", 0), 0u);
    EXPECT_EQ(lines[1], L"\r\n");
}

TEST_F(StillTrigger, EachPieceOfTheStillBranchIsRequired)
{
    struct Case {
        const char *what;
        // A plain function pointer is enough because the lambdas capture nothing and reach the
        // camera through DefaultCamera().
        void (*remove)();
    };
    const Case cases[] = {
        {"still pin configuration", [] { DefaultCamera().pSSC.Reset(); }},
        {"video control", [] { DefaultCamera().pVideoControl.Reset(); }},
        {"sample grabber", [] { DefaultCamera().pGrabber.Reset(); }},
    };
    for (const Case &c : cases) {
        // Puts back the piece the previous case removed, so that each case lacks exactly one. The
        // recorded calls are not reset by this and need their own clear.
        SetUp();
        calls.clear();
        c.remove();
        EXPECT_EQ(CaptureStillFrame(), -1) << c.what;
        // The pieces are checked before anything is sent: with the video control missing, the
        // grabber is not armed either.
        EXPECT_TRUE(calls.empty()) << c.what;
    }
    // The still pin itself is not required: the camera answers a trigger without one.
    SetUp();
    DefaultCamera().pStillCapturePin.Reset();
    EXPECT_EQ(CaptureStillFrame(), 0);
    EXPECT_EQ(videoControl.modePin, nullptr);
}

TEST_F(StillTrigger, NoDeviceOpenAnswersMinusTwo)
{
    DefaultCamera().bDeviceOpen = false;
    EXPECT_EQ(CaptureStillFrame(), -2);
    EXPECT_TRUE(calls.empty());
}

TEST_F(StreamOnFakes, AverageFrameRateIsTheRenderersHundredthsInWholeFrames)
{
    struct Case {
        HRESULT result;
        int hundredths;
        double rate;
    };
    // The reading is divided by 100 as an integer, dropping the fraction towards zero: 2997 gives
    // 29, 99 gives 0 and -250 gives -2, not -3. Only S_OK counts as a reading; S_FALSE, though a
    // success code, answers 0.
    const Case cases[] = {
        {S_OK, 2997, 29.0}, {S_OK, 3000, 30.0}, {S_OK, 50, 0.0},    {S_OK, 99, 0.0},
        {S_OK, 100, 1.0},   {S_OK, -250, -2.0}, {S_FALSE, 3000, 0.0}, {E_FAIL, 3000, 0.0},
    };
    // The fake refuses IQualProp until this call, and without that interface each case would
    // answer 0.
    renderer.OfferQualProp();
    DefaultCamera().pVideoRenderer = static_cast<IBaseFilter *>(&renderer);
    for (const Case &c : cases) {
        renderer.avgFrameRate = c.hundredths;
        renderer.avgFrameRateResult = c.result;
        EXPECT_EQ(GetAverageFrameRate(), c.rate) << c.hundredths << " " << c.result;
        // The one remaining reference is the camera's own pVideoRenderer.
        EXPECT_EQ(renderer.refs, 1) << "the reading's interface was kept";
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(StreamOnFakes, AverageFrameRateIsZeroWithoutAReading)
{
    DefaultCamera().bDeviceOpen = false; // not tested: only the renderer counts
    EXPECT_EQ(GetAverageFrameRate(), 0.0);
    // A non-zero reading makes the 0.0 below meaningful: it can only come from the refused
    // interface, not from the fake's default rate of 0.
    renderer.avgFrameRate = 3000;
    DefaultCamera().pVideoRenderer = static_cast<IBaseFilter *>(&renderer); // offers no IQualProp
    EXPECT_EQ(GetAverageFrameRate(), 0.0);
    EXPECT_EQ(renderer.refs, 1);
    EXPECT_TRUE(log.Lines().empty());
}
