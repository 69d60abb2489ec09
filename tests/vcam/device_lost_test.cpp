// What a graph hears of its camera's unplug: the filter stops sending and posts EC_DEVICE_LOST
// with its IUnknown and 0, and with 1 when the camera is plugged in again, whoever unplugs it.
#include <gtest/gtest.h>

#include <evcode.h>

#include <functional>
#include <string>

#include "capture_graph.h"
#include "tool_process.h"
#include "vcam_test.h"

namespace {

using VcamDeviceLost = VcamTest;

// Posted by the test behind the filter's events: once it is read, nothing more came before it.
constexpr long kSentinel = EC_USER + 0x42;

struct Event {
    long code = 0;
    LONG_PTR param1 = 0, param2 = 0;
};

Event NextEvent(CaptureGraph &graph)
{
    Event e;
    if (!graph.NextEvent(&e.code, &e.param1, &e.param2))
        e.code = -1;
    return e;
}

// Reads what the graph queued so far (its own notices of the run, such as EC_CLOCK_CHANGED),
// up to a sentinel posted now: the next event is one posted after this.
bool Drain(CaptureGraph &graph)
{
    if (graph.PostSentinel(kSentinel) != S_OK)
        return false;
    for (Event e = NextEvent(graph); e.code != -1; e = NextEvent(graph))
        if (e.code == kSentinel)
            return true;
    return false;
}

// The filter's IUnknown as a graph event carries it.
LONG_PTR IdentityOf(IBaseFilter *filter)
{
    ComPtr<IUnknown> unknown;
    filter->QueryInterface(IID_PPV_ARGS(&unknown));
    return reinterpret_cast<LONG_PTR>(unknown.Get());
}

// The running graph hears the loss, then the return, and nothing else in between; its filter
// stopped sending before the loss was posted.
void ExpectLostAndBack(CaptureGraph &graph, const std::wstring &path,
                       const std::function<void()> &unplug, const std::function<void()> &plugIn)
{
    ASSERT_TRUE(Drain(graph));
    unplug();
    Event lost = NextEvent(graph);
    EXPECT_EQ(lost.code, EC_DEVICE_LOST);
    EXPECT_EQ(lost.param1, IdentityOf(graph.Camera()));
    EXPECT_EQ(lost.param2, 0);
    EXPECT_EQ(VcamStreamingThreads(path.c_str(), VCAM_PIN_CAPTURE), 0);
    plugIn();
    Event back = NextEvent(graph);
    EXPECT_EQ(back.code, EC_DEVICE_LOST);
    EXPECT_EQ(back.param1, IdentityOf(graph.Camera()));
    EXPECT_EQ(back.param2, 1);
    ASSERT_EQ(graph.PostSentinel(kSentinel), S_OK);
    EXPECT_EQ(NextEvent(graph).code, kSentinel);
}

std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

} // namespace

TEST_F(VcamDeviceLost, ACameraOfThisProcessUnpluggedAndAddedAgain)
{
    const VcamDevice camera = AddCamera(FastCamera(VCAM_MODEL_SUPPORTED, L"LOST1"));
    CaptureGraph graph;
    ASSERT_EQ(graph.Build(camera.path, VCAM_PIN_CAPTURE), S_OK);
    ASSERT_TRUE(SUCCEEDED(graph.Run()));
    ASSERT_TRUE(graph.WaitForSamples(1));
    ExpectLostAndBack(
        graph, camera.path, [&] { ASSERT_EQ(VcamUnplug(camera.id), 0); },
        [&] { ASSERT_GE(AddCamera(FastCamera(VCAM_MODEL_SUPPORTED, L"LOST1")).id, 0); });
    EXPECT_EQ(VcamDeviceLostEvents(camera.id), 2);
    EXPECT_EQ(VcamDeviceLostEvents(12345), -1);
}

TEST_F(VcamDeviceLost, AStandingCameraUnpluggedHereOrByAnotherProcess)
{
    VcamCameraOptions options = FastCamera();
    wchar_t written[512] = {};
    ASSERT_EQ(VcamAddStandingCamera(&options, written, 512), 0);
    const std::wstring path = written;
    auto vcamctl = [&](const char *command) {
        const ToolResult result =
            RunTool(L"vcamctl.exe", {command, "vcam.dll", Narrow(path)}, 30000);
        ASSERT_EQ(result.exitCode, 0u) << result.out << result.err;
    };
    struct Case {
        const char *who;
        std::function<void()> unplug, plugIn;
    } cases[] = {
        {"this process", [&] { ASSERT_EQ(VcamUnplugStanding(path.c_str(), 0), 0); },
         [&] { ASSERT_EQ(VcamPlugStanding(path.c_str(), 0), 0); }},
        // This process notices through its watch of the entries.
        {"another process", [&] { vcamctl("unplug"); }, [&] { vcamctl("plug"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        // A filter of a removed camera stays removed: each case streams a new one.
        CaptureGraph graph;
        ASSERT_EQ(graph.Build(path, VCAM_PIN_CAPTURE), S_OK);
        ASSERT_TRUE(SUCCEEDED(graph.Run()));
        ASSERT_TRUE(graph.WaitForSamples(1));
        ExpectLostAndBack(graph, path, c.unplug, c.plugIn);
    }
}

// A camera whose driver only announces the removal to windows: its graph hears nothing.
TEST_F(VcamDeviceLost, ACameraSetToKeepQuietPostsNothing)
{
    const VcamDevice camera = AddCamera(FastCamera());
    ASSERT_EQ(VcamPostDeviceLost(camera.id, 0), 0);
    EXPECT_EQ(VcamPostDeviceLost(12345, 0), -1);
    CaptureGraph graph;
    ASSERT_EQ(graph.Build(camera.path, VCAM_PIN_CAPTURE), S_OK);
    ASSERT_TRUE(SUCCEEDED(graph.Run()));
    ASSERT_TRUE(graph.WaitForSamples(1));
    ASSERT_TRUE(Drain(graph));
    ASSERT_EQ(VcamUnplug(camera.id), 0);
    EXPECT_EQ(VcamStreamingThreads(camera.path.c_str(), VCAM_PIN_CAPTURE), 0);
    ASSERT_EQ(graph.PostSentinel(kSentinel), S_OK);
    EXPECT_EQ(NextEvent(graph).code, kSentinel);
    EXPECT_EQ(VcamDeviceLostEvents(camera.id), 0);
}
