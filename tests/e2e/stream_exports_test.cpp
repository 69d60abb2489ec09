// Formats, stills and the standard controls as a host calls them through the loaded library: the
// records cross the module boundary at their declared sizes.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host_window.h"
#include "uvccam_dll.h"
#include "vcam_fixture.h"

namespace {

void __cdecl IgnoreStatus(int32_t *) {}

std::mutex g_stillsLock;
std::vector<int32_t> g_stillLengths;
void __cdecl RecordStill(unsigned char *, int32_t *length)
{
    std::lock_guard<std::mutex> lock(g_stillsLock);
    g_stillLengths.push_back(*length);
}
std::vector<int32_t> StillLengths()
{
    std::lock_guard<std::mutex> lock(g_stillsLock);
    return g_stillLengths;
}

std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

class StreamExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> lock(g_stillsLock);
            g_stillLengths.clear();
        }
        ASSERT_EQ(UVCCAM_FN(dll, InitializeDShow)(window.Handle(), IgnoreStatus, RecordStill), 0);
        camera = devices.Add(VCAM_MODEL_SUPPORTED);
        ASSERT_EQ(UVCCAM_FN(dll, InitializeDevice)(Narrow(camera.path).c_str()), -1);
    }
    void TearDown() override { UVCCAM_FN(dll, DeinitializeDevice)(); }

    // Every record of a pin, with a guard record after them that must stay untouched.
    std::vector<ImageProperty> List(int32_t stillPin)
    {
        const int32_t count = UVCCAM_FN(dll, GetImageProperty)(stillPin, nullptr);
        EXPECT_GT(count, 0);
        if (count <= 0)
            return {};
        std::vector<ImageProperty> records(static_cast<size_t>(count) + 1);
        std::memset(records.data(), 0xCD, records.size() * sizeof(ImageProperty));
        EXPECT_EQ(UVCCAM_FN(dll, GetImageProperty)(stillPin, records.data()), 0);
        ImageProperty guard;
        std::memset(&guard, 0xCD, sizeof(guard));
        EXPECT_EQ(std::memcmp(&records.back(), &guard, sizeof(guard)), 0) << "written past the count";
        records.pop_back();
        return records;
    }

    UvccamDll dll;
    VcamDevices devices;
    VcamDevice camera;
    HostWindow window{640, 480};
};

} // namespace

TEST_F(StreamExports, AStillInAFormatTheHostChoseFromTheList)
{
    const std::vector<ImageProperty> stills = List(1);
    ASSERT_EQ(stills.size(), 5u);
    // The host picks the listed YUY2 still; its size fixes the still's length.
    const ImageProperty *yuy2 = nullptr;
    for (const ImageProperty &record : stills)
        if (std::strncmp(record.format, "YUY2", 5) == 0 && yuy2 == nullptr)
            yuy2 = &record;
    ASSERT_NE(yuy2, nullptr);
    EXPECT_EQ(List(0).size(), 19u);

    ASSERT_EQ(UVCCAM_FN(dll, StartPreview)(), 0);
    ASSERT_EQ(UVCCAM_FN(dll, SetImageProperty)(1, yuy2), 0); // previewing: restarted
    ImageProperty current = {};
    ASSERT_EQ(UVCCAM_FN(dll, GetCurrentImageProperty)(1, &current), 0);
    EXPECT_STREQ(current.format, "YUY2");
    EXPECT_EQ(current.width, yuy2->width);
    EXPECT_EQ(current.height, yuy2->height);

    ASSERT_EQ(UVCCAM_FN(dll, CaptureStillFrame)(), 0);
    ASSERT_TRUE(PumpUntil([] { return !StillLengths().empty(); }));
    EXPECT_EQ(StillLengths().front(), yuy2->width * yuy2->height * 2);

    // The average frame rate comes back as a number (Wine's renderer reports none: 0).
    const double rate = UVCCAM_FN(dll, GetAverageFrameRate)();
    EXPECT_TRUE(std::isfinite(rate));
    EXPECT_GE(rate, 0.0);
    EXPECT_LE(rate, 60.0);
}

TEST_F(StreamExports, AStandardControlRoundTripsThroughTheRecord)
{
    CameraControlInfo info;
    std::memset(&info, 0xCD, sizeof(info));
    ASSERT_EQ(UVCCAM_FN(dll, SetCameraControlProperty)(0, 10, 0), 0); // brightness, manual
    ASSERT_EQ(UVCCAM_FN(dll, GetCameraControlProperty)(0, &info), 0);
    EXPECT_EQ(info.currentValue, 10);
    EXPECT_EQ(info.minimum, -64);
    EXPECT_EQ(info.maximum, 64);
    EXPECT_EQ(info.step, 1);
    EXPECT_EQ(info.defaultValue, 0);
    EXPECT_EQ(info.autoSupported, 0);
    EXPECT_EQ(info.autoEnabled, 0);
    // The value persists in the camera across a close and a new open.
    ASSERT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), 0);
    EXPECT_EQ(UVCCAM_FN(dll, GetCameraControlProperty)(0, &info), -2);
    ASSERT_EQ(UVCCAM_FN(dll, InitializeDevice)(Narrow(camera.path).c_str()), -1);
    ASSERT_EQ(UVCCAM_FN(dll, GetCameraControlProperty)(0, &info), 0);
    EXPECT_EQ(info.currentValue, 10);
}
