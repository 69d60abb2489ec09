// One client at a time, as the class driver lets one application stream a camera: while a filter
// of the camera is paused or running, every other filter of it, in this process or another, is
// refused its Pause and Run with VCAM_E_DEVICE_IN_USE and sends nothing; it may stream once the
// first stops, or its process ends. (The refused calls go to the filter itself, as its graph
// makes them; a filter is otherwise paused and run through its graph only, since a graph cannot
// let go of a filter that runs behind its back.)
#include <gtest/gtest.h>

#include <string>

#include "capture_graph.h"
#include "tool_process.h"
#include "vcam_test.h"

namespace {

using VcamOneClient = VcamTest;

FILTER_STATE StateOf(IBaseFilter *filter)
{
    FILTER_STATE state = State_Running;
    filter->GetState(0, &state);
    return state;
}

std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

// The client program in a process of its own (stream_client.cpp).
class StreamClient : public ToolProcess {
public:
    explicit StreamClient(const std::wstring &path)
        : ToolProcess(L"vcam_stream_client.exe", {Narrow(path)})
    {
    }
    // Tells it to stop streaming and end.
    bool TellToStop()
    {
        const std::wstring name = L"Local\\uvccam-vcam-client-" + std::to_wstring(ProcessId());
        HANDLE stop = OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str());
        const bool told = stop != nullptr && SetEvent(stop);
        if (stop != nullptr)
            CloseHandle(stop);
        return told;
    }
};

} // namespace

TEST_F(VcamOneClient, ASecondFilterInTheProcessIsRefusedWhileTheFirstIsPausedOrRunning)
{
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "the first runs" : "the first is paused");
        const VcamDevice camera = AddCamera(FastCamera());
        const VcamDevice other = AddCamera(FastCamera());
        CaptureGraph first, second, elsewhere;
        ASSERT_EQ(first.Build(camera.path, VCAM_PIN_CAPTURE), S_OK);
        ASSERT_EQ(second.Build(camera.path, VCAM_PIN_CAPTURE), S_OK);
        ASSERT_EQ(elsewhere.Build(other.path, VCAM_PIN_CAPTURE), S_OK);
        if (running) {
            ASSERT_TRUE(SUCCEEDED(first.Run()));
            ASSERT_TRUE(first.WaitForSamples(1));
        } else {
            ASSERT_TRUE(SUCCEEDED(first.Pause()));
            ASSERT_EQ(StateOf(first.Camera()), State_Paused);
        }

        EXPECT_EQ(second.Camera()->Pause(), VCAM_E_DEVICE_IN_USE);
        EXPECT_EQ(second.Camera()->Run(0), VCAM_E_DEVICE_IN_USE);
        EXPECT_EQ(StateOf(second.Camera()), State_Stopped);
        // The first filter's streaming thread alone: the second sends nothing.
        EXPECT_EQ(VcamStreamingThreads(camera.path.c_str(), VCAM_PIN_CAPTURE), 1);
        // Another camera is another device.
        ASSERT_TRUE(SUCCEEDED(elsewhere.Run()));
        EXPECT_TRUE(elsewhere.WaitForSamples(1));

        // Once the first stops, the second streams, and the first is the one refused.
        ASSERT_TRUE(SUCCEEDED(first.Stop()));
        EXPECT_EQ(VcamStreamingThreads(camera.path.c_str(), VCAM_PIN_CAPTURE), 0);
        ASSERT_TRUE(SUCCEEDED(second.Run()));
        EXPECT_TRUE(second.WaitForSamples(1));
        EXPECT_EQ(first.Camera()->Pause(), VCAM_E_DEVICE_IN_USE);
        // A client that lets its graph go frees the camera too.
        second.Release();
        ASSERT_TRUE(SUCCEEDED(first.Run()));
        EXPECT_TRUE(first.WaitForSamples(first.Samples().Count() + 1));
        first.Release();
        elsewhere.Release();
        VcamRemoveAllDevices();
    }
}

TEST_F(VcamOneClient, AcrossProcessesTheCameraStreamsToOneClientAtATime)
{
    VcamCameraOptions options = FastCamera();
    wchar_t written[512] = {};
    ASSERT_EQ(VcamAddStandingCamera(&options, written, 512), 0);
    const std::wstring path = written;

    // This process streams: the other process's filter is refused and sends nothing.
    {
        CaptureGraph mine;
        ASSERT_EQ(mine.Build(path, VCAM_PIN_CAPTURE), S_OK);
        ASSERT_TRUE(SUCCEEDED(mine.Run()));
        ASSERT_TRUE(mine.WaitForSamples(1));
        StreamClient client(path);
        const ToolResult refused = client.Finish(30000);
        EXPECT_EQ(refused.exitCode, 3u) << refused.out << refused.err;
        EXPECT_NE(refused.out.find("pause 0x800705aa"), std::string::npos) << refused.out;
        EXPECT_NE(refused.out.find("streaming threads 0, frames 0"), std::string::npos)
            << refused.out;
    }
    // The other process streams; once it stops, this one may.
    {
        StreamClient client(path);
        ASSERT_TRUE(client.WaitForOutput("streaming", 30000));
        CaptureGraph mine;
        ASSERT_EQ(mine.Build(path, VCAM_PIN_CAPTURE), S_OK);
        EXPECT_EQ(mine.Camera()->Pause(), VCAM_E_DEVICE_IN_USE);
        EXPECT_EQ(VcamStreamingThreads(path.c_str(), VCAM_PIN_CAPTURE), 0);
        ASSERT_TRUE(client.TellToStop());
        const ToolResult stopped = client.Finish(30000);
        EXPECT_EQ(stopped.exitCode, 0u) << stopped.out << stopped.err;
        EXPECT_NE(stopped.out.find("stopped"), std::string::npos) << stopped.out;
        ASSERT_TRUE(SUCCEEDED(mine.Run()));
        EXPECT_TRUE(mine.WaitForSamples(1));
    }
    // The other process dies while it streams: the camera is free.
    {
        StreamClient client(path);
        ASSERT_TRUE(client.WaitForOutput("streaming", 30000));
        CaptureGraph mine;
        ASSERT_EQ(mine.Build(path, VCAM_PIN_CAPTURE), S_OK);
        EXPECT_EQ(mine.Camera()->Pause(), VCAM_E_DEVICE_IN_USE);
        client.Kill();
        ASSERT_TRUE(SUCCEEDED(mine.Run()));
        EXPECT_TRUE(mine.WaitForSamples(1));
    }
}
