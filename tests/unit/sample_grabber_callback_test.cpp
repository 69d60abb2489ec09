#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "log_capture.h"
#include "sample_grabber_callback.h"

namespace {
std::vector<std::vector<unsigned char>> g_frames;
void __cdecl RecordFrame(unsigned char *image, int32_t *length)
{
    g_frames.emplace_back(image, image + *length);
}
void __cdecl OtherFrameCallback(unsigned char *, int32_t *) {}
void __cdecl ThrowingFrameCallback(unsigned char *, int32_t *)
{
    throw std::runtime_error("host failure");
}

class SampleGrabberCallbackTest : public ::testing::Test {
protected:
    void SetUp() override { g_frames.clear(); }
    SampleGrabberCallback callback; // a fresh object: the slot starts empty
    LogCapture log;
};
} // namespace

TEST_F(SampleGrabberCallbackTest, DropsSamplesUntilACallbackIsInstalled)
{
    BYTE data[4] = {1, 2, 3, 4};
    EXPECT_EQ(callback.BufferCB(0.0, data, 4), S_OK);
    EXPECT_TRUE(g_frames.empty());
    EXPECT_EQ(log.Lines(), std::vector<std::wstring>{L"BufferCB...\r\n"});
}

TEST_F(SampleGrabberCallbackTest, PassesTheGrabbersBytesToTheHost)
{
    callback.SetFrameCallback(RecordFrame);
    BYTE data[3] = {0xFF, 0xD8, 0xFF};
    EXPECT_EQ(callback.BufferCB(1.5, data, 3), S_OK);
    ASSERT_EQ(g_frames.size(), 1u);
    EXPECT_EQ(g_frames[0], (std::vector<unsigned char>{0xFF, 0xD8, 0xFF}));
}

TEST_F(SampleGrabberCallbackTest, EmptyAndNegativeLengthsNeverReachTheHost)
{
    callback.SetFrameCallback(RecordFrame);
    BYTE data[1] = {7};
    EXPECT_EQ(callback.BufferCB(0.0, data, 0), S_OK);
    EXPECT_EQ(callback.BufferCB(0.0, data, -1), S_OK);
    EXPECT_TRUE(g_frames.empty());
    EXPECT_EQ(log.Count(L"BufferCB...\r\n"), 2u);
}

TEST_F(SampleGrabberCallbackTest, ANullCallbackKeepsTheInstalledOne)
{
    callback.SetFrameCallback(RecordFrame);
    callback.SetFrameCallback(nullptr);
    BYTE data[1] = {7};
    callback.BufferCB(0.0, data, 1);
    EXPECT_EQ(g_frames.size(), 1u);
    callback.SetFrameCallback(OtherFrameCallback);
    callback.BufferCB(0.0, data, 1);
    EXPECT_EQ(g_frames.size(), 1u); // replaced
}

TEST_F(SampleGrabberCallbackTest, AThrowingHostCallbackGivesEFail)
{
    callback.SetFrameCallback(ThrowingFrameCallback);
    BYTE data[1] = {7};
    EXPECT_EQ(callback.BufferCB(0.0, data, 1), E_FAIL);
    EXPECT_EQ(log.Lines(),
              (std::vector<std::wstring>{L"BufferCB...\r\n", L"Exception BufferCB....\r\n"}));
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
