// The still branch's callback object: what reaches the host's FrameCallback, on which thread, and
// that the grabber's streaming thread never waits for the host.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "frame_delivery.h"
#include "log_capture.h"
#include "sample_grabber_callback.h"

namespace {

// What the host's callbacks received, from the delivery thread.
class Received {
public:
    void Add(const unsigned char *image, int32_t length, bool inside)
    {
        std::lock_guard<std::mutex> lock(lock_);
        frames_.emplace_back(image, image + length);
        threads_.push_back(GetCurrentThreadId());
        insideMarks_.push_back(inside);
        changed_.notify_all();
    }
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, std::chrono::seconds(5),
                                 [&] { return frames_.size() >= count; });
    }
    std::vector<std::vector<unsigned char>> Frames()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return frames_;
    }
    std::vector<DWORD> Threads()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return threads_;
    }
    std::vector<bool> InsideMarks()
    {
        std::lock_guard<std::mutex> lock(lock_);
        return insideMarks_;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(lock_);
        frames_.clear();
        threads_.clear();
        insideMarks_.clear();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::vector<unsigned char>> frames_;
    std::vector<DWORD> threads_;
    std::vector<bool> insideMarks_;
};
Received g_received;

void __cdecl RecordFrame(unsigned char *image, int32_t *length)
{
    g_received.Add(image, *length, InsideFrameCallback());
}
void __cdecl OtherFrameCallback(unsigned char *, int32_t *) {}
void __cdecl ThrowingFrameCallback(unsigned char *image, int32_t *length)
{
    if (*length == 1)
        throw std::runtime_error("host failure");
    RecordFrame(image, length);
}

// A host callback that holds the delivery thread until the test lets it go.
HANDLE g_entered = nullptr;
HANDLE g_release = nullptr;
void __cdecl BlockingFrameCallback(unsigned char *image, int32_t *length)
{
    SetEvent(g_entered);
    WaitForSingleObject(g_release, 10000);
    RecordFrame(image, length);
}

class SampleGrabberCallbackTest : public ::testing::Test {
protected:
    void SetUp() override { g_received.Clear(); }
    // Every still of the test has reached the host (the delivery thread takes them in order):
    // a marker still sent last is the sign.
    void DeliverMarker()
    {
        BYTE marker[2] = {0xEE, 0xEE};
        callback.SetFrameCallback(RecordFrame);
        const size_t before = g_received.Frames().size();
        ASSERT_EQ(callback.BufferCB(0.0, marker, 2), S_OK);
        ASSERT_TRUE(g_received.WaitFor(before + 1));
    }

    SampleGrabberCallback callback; // a fresh object: the slot starts empty
    LogCapture log;
};

} // namespace

TEST_F(SampleGrabberCallbackTest, DropsSamplesUntilACallbackIsInstalled)
{
    BYTE data[4] = {1, 2, 3, 4};
    EXPECT_EQ(callback.BufferCB(0.0, data, 4), S_OK);
    EXPECT_EQ(log.Lines(), std::vector<std::wstring>{L"BufferCB...\r\n"});
    DeliverMarker();
    EXPECT_EQ(g_received.Frames().size(), 1u);
}

// The host gets a copy on the library's delivery thread: the grabber may reuse its buffer as soon
// as BufferCB has returned.
TEST_F(SampleGrabberCallbackTest, PassesACopyOfTheGrabbersBytesOnTheDeliveryThread)
{
    callback.SetFrameCallback(RecordFrame);
    BYTE data[3] = {0xFF, 0xD8, 0xFF};
    EXPECT_EQ(callback.BufferCB(1.5, data, 3), S_OK);
    data[0] = 0; // the grabber's next sample
    ASSERT_TRUE(g_received.WaitFor(1));
    EXPECT_EQ(g_received.Frames()[0], (std::vector<unsigned char>{0xFF, 0xD8, 0xFF}));
    EXPECT_NE(g_received.Threads()[0], GetCurrentThreadId());
    EXPECT_EQ(g_received.InsideMarks()[0], true);
    EXPECT_FALSE(InsideFrameCallback());
}

TEST_F(SampleGrabberCallbackTest, EmptyAndNegativeLengthsNeverReachTheHost)
{
    callback.SetFrameCallback(RecordFrame);
    BYTE data[1] = {7};
    EXPECT_EQ(callback.BufferCB(0.0, data, 0), S_OK);
    EXPECT_EQ(callback.BufferCB(0.0, data, -1), S_OK);
    EXPECT_EQ(log.Count(L"BufferCB...\r\n"), 2u);
    DeliverMarker();
    EXPECT_EQ(g_received.Frames(), (std::vector<std::vector<unsigned char>>{{0xEE, 0xEE}}));
}

TEST_F(SampleGrabberCallbackTest, ANullCallbackKeepsTheInstalledOne)
{
    callback.SetFrameCallback(RecordFrame);
    callback.SetFrameCallback(nullptr);
    BYTE data[1] = {7};
    callback.BufferCB(0.0, data, 1);
    ASSERT_TRUE(g_received.WaitFor(1));
    callback.SetFrameCallback(OtherFrameCallback);
    callback.BufferCB(0.0, data, 1); // to the other callback
    DeliverMarker();
    EXPECT_EQ(g_received.Frames().size(), 2u); // the first still and the marker
}

// The exception is the host's: the line says so, and the next still is delivered as before.
TEST_F(SampleGrabberCallbackTest, AThrowingHostCallbackIsWrittenAndTheNextStillStillArrives)
{
    callback.SetFrameCallback(ThrowingFrameCallback);
    BYTE one[1] = {7};
    BYTE two[2] = {8, 9};
    EXPECT_EQ(callback.BufferCB(0.0, one, 1), S_OK);
    EXPECT_EQ(callback.BufferCB(0.0, two, 2), S_OK);
    ASSERT_TRUE(g_received.WaitFor(1));
    EXPECT_EQ(g_received.Frames()[0], (std::vector<unsigned char>{8, 9}));
    EXPECT_EQ(log.Lines(), (std::vector<std::wstring>{L"BufferCB...\r\n", L"BufferCB...\r\n",
                                                      L"Exception BufferCB....\r\n"}));
}

// While the host's callback runs, the streaming thread goes on: it queues up to the most stills
// that may wait, and drops the next with one line, without waiting for the host.
TEST_F(SampleGrabberCallbackTest, TheStreamingThreadNeverWaitsForTheHost)
{
    g_entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    callback.SetFrameCallback(BlockingFrameCallback);
    BYTE data[1] = {1};
    // The first is taken by the delivery thread, which then waits in the host's callback.
    ASSERT_EQ(callback.BufferCB(0.0, data, 1), S_OK);
    ASSERT_EQ(WaitForSingleObject(g_entered, 5000), WAIT_OBJECT_0);
    for (size_t i = 0; i < kMaxWaitingStills; ++i) {
        data[0] = static_cast<BYTE>(i + 2);
        EXPECT_EQ(callback.BufferCB(0.0, data, 1), S_OK);
    }
    data[0] = 0xDD;
    EXPECT_EQ(callback.BufferCB(0.0, data, 1), S_OK);
    EXPECT_EQ(callback.BufferCB(0.0, data, 1), S_OK);
    EXPECT_EQ(log.Count(L"BufferCB: 8 stills wait for the FrameCallback; this one is dropped"), 2u);
    SetEvent(g_release);
    ASSERT_TRUE(g_received.WaitFor(kMaxWaitingStills + 1));
    const auto frames = g_received.Frames();
    for (size_t i = 0; i <= kMaxWaitingStills; ++i)
        EXPECT_EQ(frames[i][0], static_cast<BYTE>(i + 1)) << "in the order they came";
    DeliverMarker();
    EXPECT_EQ(g_received.Frames().size(), kMaxWaitingStills + 2);
    CloseHandle(g_release);
    CloseHandle(g_entered);
}

TEST_F(SampleGrabberCallbackTest, AnswersAsAStaticComObject)
{
    void *object = nullptr;
    ASSERT_EQ(callback.QueryInterface(IID_IUnknown, &object), S_OK);
    EXPECT_EQ(object, static_cast<ISampleGrabberCB *>(&callback));
    object = nullptr;
    ASSERT_EQ(callback.QueryInterface(IID_ISampleGrabberCB, &object), S_OK);
    EXPECT_EQ(object, static_cast<ISampleGrabberCB *>(&callback));

    void *untouched = reinterpret_cast<void *>(0x1234);
    EXPECT_EQ(callback.QueryInterface(IID_IPersist, &untouched), E_NOINTERFACE);
    EXPECT_EQ(untouched, reinterpret_cast<void *>(0x1234));
    EXPECT_EQ(callback.QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(callback.AddRef(), 1u);
        EXPECT_EQ(callback.Release(), 2u);
    }
    EXPECT_EQ(callback.SampleCB(0.0, nullptr), E_NOTIMPL);
}
