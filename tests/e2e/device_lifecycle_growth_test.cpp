// What many opens, previews, closes and format changes leave behind in the process: kernel
// handles by kind, threads and private memory, against what the platform itself keeps.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "handle_census.h"
#include "host_window.h"
#include "image_property_record.h"
#include "lifecycle_host.h"
#include "uvccam_dll.h"
#include "vcam_fixture.h"

namespace {

using LifecycleGrowth = LifecycleHost;

// What the process holds, to compare before and after many cycles.
struct Footprint {
    HandleCensus handles;
    long threads;
    int64_t privateBytes;

    static Footprint Now()
    {
        return {TakeHandleCensus(), ThreadsOfThisProcess(), PrivateBytesOfThisProcess()};
    }
};

// A leaked graph costs megabytes (sample buffers, renderer surfaces), a leaked presenter with its
// Direct3D device about fourteen. Below this the growth is the heap's noise, and what the
// platform's own calls leave per previewed cycle: the same graph by hand, with one presenter for
// all cycles, leaves 1 to 5 KiB a cycle under Wine, varying from process to process.
constexpr int64_t kMemoryNoise = 4 * 1024 * 1024;
constexpr int64_t kPlatformBytesPerCycle = 8 * 1024;

int64_t MemoryAllowed(int cycles)
{
    return kMemoryNoise + cycles * kPlatformBytesPerCycle;
}

// The growth as the test saw it, for whoever reads the log.
void PrintGrowth(const char *what, int cycles, const Footprint &start, const Footprint &end)
{
    const HandleCensus growth = end.handles - start.handles;
    std::printf("%d %s left: handles %s, threads %+ld, private memory %+lld KiB\n", cycles, what,
                growth.Text().c_str(), end.threads - start.threads,
                static_cast<long long>((end.privateBytes - start.privateBytes) / 1024));
}

} // namespace

TEST_F(LifecycleGrowth, OpenPreviewCloseCyclesLeaveOnlyWhatThePlatformKeeps)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    // Speed: a thousand cycles need no sensor start-up delay, and nothing here is timed by it.
    ASSERT_EQ(VcamSetStartupDelay(camera.id, 0), 0);
    // A few cycles first: the platform's one-time allocations (COM, Direct3D, the kept
    // presenter) are not growth.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Open(camera), -1);
        ASSERT_EQ(Start(), 0);
        ASSERT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) > 0; }));
        ASSERT_EQ(Close(), 0);
    }
    const LONG objectsBefore = VcamLiveObjects();
    const Footprint start = Footprint::Now();
    constexpr int kCycles = 1000;
    for (int i = 0; i < kCycles; ++i) {
        const LONG frames = camera.FramesDelivered(VCAM_PIN_CAPTURE);
        ASSERT_EQ(Open(camera), -1) << "cycle " << i;
        ASSERT_EQ(Start(), 0);
        ASSERT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) > frames; }));
        ASSERT_EQ(Close(), 0);
        ASSERT_EQ(VcamLiveObjects(), objectsBefore) << "cycle " << i;
    }
    const Footprint end = Footprint::Now();
    PrintGrowth("open, preview and close cycles", kCycles, start, end);
    const HandleCensus growth = end.handles - start.handles;
    // What Wine keeps per cycle, and nothing more: its device enumerator never closes the key of
    // each moniker it hands out, nor the one its class enumerator looks at first (an open walks
    // the devices twice: the selection and the extension unit's channel), and its filter graph
    // never closes its completion event.
    const long devicesListed = static_cast<long>(VcamDevices::EnumerationOrder().size());
    EXPECT_LE(growth.keys, kCycles * 2 * (1 + devicesListed)) << growth.Text();
    EXPECT_LE(growth.events, kCycles) << growth.Text();
    EXPECT_LE(growth.threads + growth.files + growth.other, 2) << growth.Text();
    EXPECT_LE(end.threads, start.threads);
    EXPECT_LT(end.privateBytes - start.privateBytes, MemoryAllowed(kCycles));
}

TEST_F(LifecycleGrowth, FormatChangesLeaveOnlyTheRenderersSampleAllocators)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_EQ(VcamSetStartupDelay(camera.id, 0), 0); // speed, as above
    const ImageProperty stills[] = {Record("MJPG", 640, 480, 15), Record("MJPG", 1280, 720, 15)};
    // Ten format changes to each open, the camera closed and opened again in between: a
    // presenter, device or graph left behind by either would show.
    const auto changes = [&](int count) {
        for (int i = 0; i < count; ++i) {
            if (i % 10 == 0) {
                ASSERT_EQ(Close(), i == 0 ? -2 : 0);
                ASSERT_EQ(Open(camera), -1);
                ASSERT_EQ(Start(), 0);
            }
            const LONG frames = camera.FramesDelivered(VCAM_PIN_CAPTURE);
            ASSERT_EQ(UVCCAM_FN(dll, SetImageProperty)(1, &stills[i % 2]), 0) << "change " << i;
            ASSERT_TRUE(
                PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) > frames; }));
        }
        ASSERT_EQ(Close(), 0);
    };
    ASSERT_NO_FATAL_FAILURE(changes(10));
    const Footprint start = Footprint::Now();
    constexpr int kChanges = 200;
    ASSERT_NO_FATAL_FAILURE(changes(kChanges));
    const Footprint end = Footprint::Now();
    PrintGrowth("format changes", kChanges, start, end);
    const HandleCensus growth = end.handles - start.handles;
    // A still format reconnects the still branch and the renderer's input without a walk for
    // converters, and opens keep what the cycles above allow.
    const long devicesListed = static_cast<long>(VcamDevices::EnumerationOrder().size());
    EXPECT_LE(growth.keys, kChanges / 10 * 2 * (1 + devicesListed)) << growth.Text();
    EXPECT_LE(growth.events, kChanges / 10) << growth.Text();
    EXPECT_LE(growth.threads + growth.files + growth.other, 2) << growth.Text();
    EXPECT_LE(end.threads, start.threads);
    // Wine's renderer makes a sample allocator at every connection of its input and never frees
    // the one before: each is kept with a reference on the presenter, its samples freed at the
    // disconnection (1 to 2 KiB a reconnection, measured). The kept presenter is one for all of
    // them, so they add up to far less than one more Direct3D device.
    EXPECT_LT(end.privateBytes - start.privateBytes, MemoryAllowed(kChanges));
}

