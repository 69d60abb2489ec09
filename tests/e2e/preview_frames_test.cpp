// Preview frames in the host's memory, as a host takes them: every frame or the latest one, on a
// thread of the library's, with sequence numbers, times and statistics; pulled on request; through
// format changes, a slow host, an unplug and the end of the subscription. The virtual camera keeps
// its real start-up delay (150 ms) here: nothing below is timed against it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host_window.h"
#include "uvccam_dll.h"
#include "vcam_fixture.h"

namespace {

std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

struct Taken {
    PreviewFrameInfo info;
    std::vector<unsigned char> head; // the first bytes (all of a small frame)
    unsigned char last[2];           // the last two bytes
    DWORD thread;
};

// What the host's frame callback received, with a pause of its own when a test asks for one.
class Frames {
public:
    void Add(const PreviewFrameInfo &info, const unsigned char *data)
    {
        Taken taken;
        taken.info = info;
        const size_t head = std::min<size_t>(info.size, 64 * 1024);
        taken.head.assign(data, data + head);
        taken.last[0] = info.size >= 2 ? data[info.size - 2] : 0;
        taken.last[1] = info.size >= 1 ? data[info.size - 1] : 0;
        taken.thread = GetCurrentThreadId();
        DWORD pause = 0;
        {
            std::lock_guard<std::mutex> lock(lock_);
            frames_.push_back(std::move(taken));
            pause = pauseMs_;
            changed_.notify_all();
        }
        if (pause != 0)
            Sleep(pause); // the host's own work on the frame
    }
    std::vector<Taken> All()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return frames_;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return frames_.size();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(lock_);
        frames_.clear();
    }
    void SetPause(DWORD ms)
    {
        std::lock_guard<std::mutex> lock(lock_);
        pauseMs_ = ms;
    }
    // Frames of that format, once count of them have come (false after the time-out).
    std::vector<Taken> WaitFor(uint32_t format, size_t count, DWORD timeoutMs = 10000)
    {
        std::vector<Taken> matching;
        PumpUntil(
            [&] {
                matching.clear();
                for (const Taken &taken : All()) {
                    if (taken.info.format == format)
                        matching.push_back(taken);
                }
                return matching.size() >= count;
            },
            timeoutMs);
        return matching;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Taken> frames_;
    DWORD pauseMs_ = 0;
};

void UVCCAM_CALL TakeFrame(void *context, const PreviewFrameInfo *info, const unsigned char *data)
{
    static_cast<Frames *>(context)->Add(*info, data);
}

void __cdecl IgnoreStatus(int32_t *) {}
std::atomic<int> g_stills{0};
void __cdecl CountStill(unsigned char *, int32_t *) { ++g_stills; }

struct Rgb {
    unsigned char b, g, r;
};
Rgb PixelOf(const Taken &frame, int x, int y)
{
    const int bytes = frame.info.format == UVCCAM_FRAME_RGB32 ? 4 : 3;
    const size_t at = static_cast<size_t>(y) * frame.info.stride + static_cast<size_t>(x) * bytes;
    return {frame.head[at], frame.head[at + 1], frame.head[at + 2]};
}

class PreviewFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(UVCCAM_FN(dll, InitializeDShow)(window.Handle(), IgnoreStatus, CountStill), 0);
        camera = devices.Add(VCAM_MODEL_SUPPORTED);
    }
    void TearDown() override
    {
        UVCCAM_FN(dll, UnsubscribePreviewFrames)();
        UVCCAM_FN(dll, DeinitializeDevice)();
    }
    int32_t Subscribe(int32_t format = UVCCAM_FRAMES_NATIVE, int32_t policy = UVCCAM_FRAMES_EVERY,
                      int32_t depth = 8)
    {
        return UVCCAM_FN(dll, SubscribePreviewFrames)(TakeFrame, &frames, format, policy, depth);
    }
    void OpenAndPreview()
    {
        ASSERT_EQ(UVCCAM_FN(dll, InitializeDevice)(Narrow(camera.path).c_str()), -1);
        ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
    }
    PreviewFrameStatistics Statistics()
    {
        PreviewFrameStatistics statistics = {};
        EXPECT_EQ(UVCCAM_FN(dll, GetPreviewFrameStatistics)(&statistics), 0);
        return statistics;
    }

    UvccamDll dll;
    VcamDevices devices;
    HostWindow window;
    VcamDevice camera;
    Frames frames;
};

} // namespace

namespace {
int64_t Median(std::vector<int64_t> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

// Every capture format of the camera, as it sends it: the negotiated size, sequence numbers that
// rise by one, times that rise at the format's rate, the frames on a thread of the library's.
TEST_F(PreviewFrames, FramesComeInEachCaptureFormatAtItsSizeAndRate)
{
    struct Case {
        const char *format; // as GetImageProperty names it; null: the power-up format (RGB32,
                            // which has no name to select it by)
        int width, height, rate;
        uint32_t code;
    };
    const Case cases[] = {
        {nullptr, 640, 480, 30, UVCCAM_FRAME_RGB32}, {"MJPG", 1920, 1080, 30, UVCCAM_FRAME_MJPG},
        {"MJPG", 1280, 720, 30, UVCCAM_FRAME_MJPG},  {"MJPG", 640, 480, 30, UVCCAM_FRAME_MJPG},
        {"YUY2", 640, 480, 30, UVCCAM_FRAME_YUY2},   {"YUY2", 1280, 720, 10, UVCCAM_FRAME_YUY2},
        {"YUY2", 320, 240, 30, UVCCAM_FRAME_YUY2},   {"UYVY", 640, 480, 30, UVCCAM_FRAME_UYVY},
    };
    ASSERT_EQ(Subscribe(), 0);
    OpenAndPreview();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format != nullptr ? c.format : "RGB32") + " " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        if (c.format != nullptr) {
            ImageProperty record = {};
            std::strncpy(record.format, c.format, 4);
            record.width = c.width;
            record.height = c.height;
            record.frameRate = c.rate;
            ASSERT_EQ(UVCCAM_FN(dll, SetImageProperty)(0, &record), 0);
            frames.Clear();
        }

        std::vector<Taken> taken = frames.WaitFor(c.code, 12);
        ASSERT_GE(taken.size(), 12u);
        for (size_t i = 0; i < taken.size(); ++i) {
            const PreviewFrameInfo &info = taken[i].info;
            EXPECT_EQ(info.width, c.width);
            EXPECT_EQ(info.height, c.height);
            EXPECT_NE(taken[i].thread, GetCurrentThreadId());
            if (c.code == UVCCAM_FRAME_MJPG) {
                EXPECT_EQ(info.stride, 0);
                EXPECT_EQ(taken[i].head[0], 0xFF); // a whole JPEG: SOI ... EOI
                EXPECT_EQ(taken[i].head[1], 0xD8);
                EXPECT_EQ(taken[i].last[0], 0xFF);
                EXPECT_EQ(taken[i].last[1], 0xD9);
            } else {
                const int bytes = c.code == UVCCAM_FRAME_RGB32 ? 4 : 2;
                EXPECT_EQ(info.stride, c.width * bytes);
                EXPECT_EQ(info.size, static_cast<uint32_t>(c.width * c.height * bytes));
            }
            if (i > 0) {
                const PreviewFrameInfo &before = taken[i - 1].info;
                EXPECT_EQ(info.sequence, before.sequence + 1);
                EXPECT_GT(info.presentationTime, before.presentationTime);
                EXPECT_GT(info.arrivalCounter, before.arrivalCounter);
                EXPECT_EQ(info.flags & UVCCAM_FRAME_AFTER_DROP, 0u);
            }
        }
        // The spacing of the times against the format's interval: the median, as a camera that is
        // late for a frame sends the next one in its place.
        const double interval = 1e7 / c.rate;
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        std::vector<int64_t> presented, arrived;
        for (size_t i = 1; i < taken.size(); ++i) {
            presented.push_back(taken[i].info.presentationTime - taken[i - 1].info.presentationTime);
            arrived.push_back((taken[i].info.arrivalCounter - taken[i - 1].info.arrivalCounter) *
                              10000000 / frequency.QuadPart);
        }
        EXPECT_NEAR(static_cast<double>(Median(presented)), interval, interval * 0.01);
        EXPECT_NEAR(static_cast<double>(Median(arrived)), interval, interval * 0.25)
            << "arrivals keep the camera's pace";

        const PreviewFrameStatistics statistics = Statistics();
        EXPECT_EQ(statistics.format, c.code);
        EXPECT_EQ(statistics.width, c.width);
        EXPECT_GT(statistics.frameRate, c.rate * 0.7);
        EXPECT_LT(statistics.frameRate, c.rate * 1.05);
        EXPECT_GE(statistics.firstFrameMs, 0);
        EXPECT_EQ(statistics.droppedQueueFull, 0u);
    }
}

// RGB frames come top-down, whatever the platform's rows: the pattern's white bar at the left of
// the top rows, yellow beside it, black at the right.
TEST_F(PreviewFrames, RgbFramesShowThePatternTopRowFirst)
{
    ASSERT_EQ(Subscribe(UVCCAM_FRAMES_RGB32), 0);
    OpenAndPreview(); // the camera's power-up format is RGB32 640x480
    const std::vector<Taken> taken = frames.WaitFor(UVCCAM_FRAME_RGB32, 1);
    ASSERT_EQ(taken.size(), 1u);
    const Taken &frame = taken[0];
    ASSERT_EQ(frame.info.width, 640);
    ASSERT_GE(frame.head.size(), static_cast<size_t>(frame.info.stride) * 4);
    const Rgb white = PixelOf(frame, 640 / 16, 2);
    const Rgb yellow = PixelOf(frame, 640 * 3 / 16, 2);
    const Rgb black = PixelOf(frame, 640 * 15 / 16, 2);
    EXPECT_GE(std::min({white.r, white.g, white.b}), 235);
    EXPECT_GE(std::min(yellow.r, yellow.g), 235);
    EXPECT_LE(yellow.b, 20);
    EXPECT_LE(std::max({black.r, black.g, black.b}), 20);
}

// Where the platform has no converter for the camera's format (here: none from RGB32 to RGB24
// under Wine), the branch is not connected: the preview runs on, no frame comes, and the
// statistics say so. Where it has one, the same request gives RGB24 frames.
TEST_F(PreviewFrames, AnRgbRequestThePlatformCannotConvertLeavesThePreviewAlone)
{
    ASSERT_EQ(Subscribe(UVCCAM_FRAMES_RGB24), 0);
    OpenAndPreview();
    ASSERT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) >= 10; }));
    const PreviewFrameStatistics statistics = Statistics();
    if (statistics.format == UVCCAM_FRAME_RGB24) {
        const std::vector<Taken> taken = frames.WaitFor(UVCCAM_FRAME_RGB24, 1);
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].info.stride, 640 * 3);
    } else {
        EXPECT_EQ(statistics.format, 0u);
        EXPECT_EQ(statistics.framesArrived, 0u);
        EXPECT_EQ(frames.Count(), 0u);
    }
}

// Only the latest: while the host's callback works on one frame, newer ones replace each other,
// and each replaced frame is counted; the frames delivered skip, and say so.
TEST_F(PreviewFrames, TheLatestOnlyPolicyReplacesAndCountsWhileTheHostIsSlow)
{
    frames.SetPause(150);
    ASSERT_EQ(Subscribe(UVCCAM_FRAMES_NATIVE, UVCCAM_FRAMES_LATEST, 1), 0);
    OpenAndPreview();
    const std::vector<Taken> taken = frames.WaitFor(UVCCAM_FRAME_RGB32, 5);
    ASSERT_GE(taken.size(), 5u);
    for (size_t i = 1; i < taken.size(); ++i) {
        EXPECT_GT(taken[i].info.sequence, taken[i - 1].info.sequence + 1);
        EXPECT_NE(taken[i].info.flags & UVCCAM_FRAME_AFTER_DROP, 0u);
    }
    const PreviewFrameStatistics statistics = Statistics();
    EXPECT_GT(statistics.droppedReplaced, 0u);
    EXPECT_EQ(statistics.droppedQueueFull, 0u);
    EXPECT_GE(statistics.framesArrived,
              statistics.framesDelivered + statistics.droppedReplaced);
}

// Every frame with room for two: a slow host loses frames to the full queue, counted, while the
// camera goes on at its rate and a still still comes at once.
TEST_F(PreviewFrames, ASlowCallbackSlowsNeitherThePreviewNorAStill)
{
    frames.SetPause(200);
    ASSERT_EQ(Subscribe(UVCCAM_FRAMES_NATIVE, UVCCAM_FRAMES_EVERY, 2), 0);
    OpenAndPreview();
    ASSERT_GE(frames.WaitFor(UVCCAM_FRAME_RGB32, 1).size(), 1u);

    const LONG before = camera.FramesDelivered(VCAM_PIN_CAPTURE);
    const ULONGLONG start = GetTickCount64();
    ASSERT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) >= before + 30; }));
    EXPECT_LT(GetTickCount64() - start, 1800u) << "the camera keeps near its 30 frames a second";

    const int stills = g_stills.load();
    ASSERT_EQ(UVCCAM_FN(dll, CaptureStillFrame)(), 0);
    EXPECT_TRUE(PumpUntil([&] { return g_stills.load() > stills; }, 2000));

    const PreviewFrameStatistics statistics = Statistics();
    EXPECT_GT(statistics.droppedQueueFull, 0u);
    EXPECT_LT(statistics.framesDelivered, statistics.framesArrived);
}

// The pull: the size it needs, then the frame, with its record, from a subscription without a
// callback; the buffers stay as many as they were, and none grows once streaming.
TEST_F(PreviewFrames, ThePullAnswersTheSizeThenTheFrameAndNothingAllocatesPerFrame)
{
    ASSERT_EQ(UVCCAM_FN(dll, SubscribePreviewFrames)(nullptr, nullptr, UVCCAM_FRAMES_NATIVE,
                                                     UVCCAM_FRAMES_LATEST, 1),
              0);
    PreviewFrameInfo info = {};
    EXPECT_EQ(UVCCAM_FN(dll, GetLatestPreviewFrame)(&info, nullptr, 0), UVCCAM_NO_FRAME);
    OpenAndPreview();
    int32_t needed = 0;
    ASSERT_TRUE(PumpUntil([&] {
        needed = UVCCAM_FN(dll, GetLatestPreviewFrame)(&info, nullptr, 0);
        return needed > 0;
    }));
    EXPECT_EQ(needed, 640 * 480 * 4);
    EXPECT_EQ(info.size, static_cast<uint32_t>(needed));
    std::vector<unsigned char> small(static_cast<size_t>(needed) - 1);
    EXPECT_EQ(UVCCAM_FN(dll, GetLatestPreviewFrame)(&info, small.data(),
                                                    static_cast<uint32_t>(small.size())),
              needed);
    std::vector<unsigned char> buffer(static_cast<size_t>(needed));
    ASSERT_EQ(UVCCAM_FN(dll, GetLatestPreviewFrame)(&info, buffer.data(),
                                                    static_cast<uint32_t>(buffer.size())),
              0);
    EXPECT_EQ(info.format, UVCCAM_FRAME_RGB32);
    EXPECT_EQ(info.stride, 640 * 4);
    EXPECT_GE(std::min({buffer[40 * 4], buffer[40 * 4 + 1], buffer[40 * 4 + 2]}), 235)
        << "white at the top left";

    // Each buffer grows once, the first time a frame fills it; then no frame allocates.
    const auto pullWhileFrames = [&](LONG until) {
        return PumpUntil([&] {
            UVCCAM_FN(dll, GetLatestPreviewFrame)(&info, buffer.data(),
                                                  static_cast<uint32_t>(buffer.size()));
            return camera.FramesDelivered(VCAM_PIN_CAPTURE) >= until;
        });
    };
    ASSERT_TRUE(pullWhileFrames(30));
    const PreviewFrameStatistics early = Statistics();
    EXPECT_LE(early.bufferGrowths, early.buffers);
    ASSERT_TRUE(pullWhileFrames(90));
    const PreviewFrameStatistics later = Statistics();
    EXPECT_GT(later.framesArrived, early.framesArrived + 30);
    EXPECT_EQ(later.buffers, early.buffers);
    EXPECT_EQ(later.bufferGrowths, early.bufferGrowths) << "a frame allocated";
    EXPECT_EQ(later.droppedNoBuffer, 0u);
}

// Once UnsubscribePreviewFrames has returned no callback comes, while the camera goes on.
TEST_F(PreviewFrames, NoFrameComesAfterTheUnsubscribeReturned)
{
    ASSERT_EQ(Subscribe(), 0);
    OpenAndPreview();
    ASSERT_GE(frames.WaitFor(UVCCAM_FRAME_RGB32, 3).size(), 3u);
    frames.SetPause(30); // a callback may be running as the host unsubscribes
    ASSERT_EQ(UVCCAM_FN(dll, UnsubscribePreviewFrames)(), 0);
    const size_t count = frames.Count();
    const LONG delivered = camera.FramesDelivered(VCAM_PIN_CAPTURE);
    ASSERT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) >= delivered + 10; }));
    EXPECT_EQ(frames.Count(), count);
    PreviewFrameStatistics statistics = {};
    EXPECT_EQ(UVCCAM_FN(dll, GetPreviewFrameStatistics)(&statistics), -1);
    EXPECT_EQ(UVCCAM_FN(dll, UnsubscribePreviewFrames)(), 0);
}

// A format change while frames flow: the frames follow it, and their numbers go on.
TEST_F(PreviewFrames, AFormatChangeWhileFramesFlowChangesTheFrames)
{
    ASSERT_EQ(Subscribe(), 0);
    OpenAndPreview();
    const std::vector<Taken> before = frames.WaitFor(UVCCAM_FRAME_RGB32, 3);
    ASSERT_GE(before.size(), 3u);
    ImageProperty yuy2 = {{'Y', 'U', 'Y', '2'}, 640, 480, 30};
    ASSERT_EQ(UVCCAM_FN(dll, SetImageProperty)(0, &yuy2), 0);
    const std::vector<Taken> after = frames.WaitFor(UVCCAM_FRAME_YUY2, 3);
    ASSERT_GE(after.size(), 3u);
    EXPECT_GT(after.front().info.sequence, before.back().info.sequence);
    EXPECT_NE(after.front().info.flags & UVCCAM_FRAME_DISCONTINUITY, 0u)
        << "the first frame of the new run";
}

// The camera unplugged while frames flow: its frames stop with its close, the subscription stays
// (no format until a camera is open again), and a camera opened again sends frames again.
TEST_F(PreviewFrames, AnUnplugWhileFramesFlowEndsTheFramesAndKeepsTheSubscription)
{
    ASSERT_EQ(Subscribe(), 0);
    OpenAndPreview();
    ASSERT_GE(frames.WaitFor(UVCCAM_FRAME_RGB32, 3).size(), 3u);
    devices.Unplug(camera);
    CameraControlInfo info = {};
    ASSERT_TRUE(PumpUntil([&] {
        return UVCCAM_FN(dll, GetCameraControlProperty)(UVCCAM_CONTROL_BRIGHTNESS, &info) == -2;
    }));
    const size_t count = frames.Count();
    EXPECT_EQ(Statistics().format, 0u);

    camera = devices.Add(VCAM_MODEL_SUPPORTED);
    OpenAndPreview();
    EXPECT_GE(frames.WaitFor(UVCCAM_FRAME_RGB32, count + 3).size(), count + 3);
}

TEST_F(PreviewFrames, ArgumentsOutOfRangeChangeNothing)
{
    struct Case {
        int32_t format, policy, depth;
    };
    const Case refused[] = {{-1, UVCCAM_FRAMES_EVERY, 4}, {3, UVCCAM_FRAMES_EVERY, 4},
                            {UVCCAM_FRAMES_NATIVE, 2, 4}, {UVCCAM_FRAMES_NATIVE, UVCCAM_FRAMES_EVERY, 0},
                            {UVCCAM_FRAMES_NATIVE, UVCCAM_FRAMES_EVERY, 65}};
    for (const Case &c : refused)
        EXPECT_EQ(Subscribe(c.format, c.policy, c.depth), -1);
    PreviewFrameStatistics statistics = {};
    EXPECT_EQ(UVCCAM_FN(dll, GetPreviewFrameStatistics)(&statistics), -1) << "no subscription";
    EXPECT_EQ(UVCCAM_FN(dll, GetPreviewFrameStatistics)(nullptr), -1);
    PreviewFrameInfo frame = {};
    EXPECT_EQ(UVCCAM_FN(dll, GetLatestPreviewFrame)(&frame, nullptr, 0), -1);
    EXPECT_EQ(Subscribe(UVCCAM_FRAMES_NATIVE, UVCCAM_FRAMES_LATEST, 0), 0) << "depth is LATEST's own";
    EXPECT_EQ(UVCCAM_FN(dll, GetLatestPreviewFrame)(nullptr, nullptr, 0), -1);
}
