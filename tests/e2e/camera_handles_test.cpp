// Several cameras at once through camera handles, as a host of two stations or a stereo rig
// drives them: each camera in its own window (or none), streaming side by side; each still, each
// status and each vendor command reaching its own camera and its own host; an unplug that closes
// one camera only; handles closed in any order, stale handles, and the flat API's camera beside
// handle cameras.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host_window.h"
#include "uvccam_dll.h"
#include "vcam_fixture.h"

namespace {

std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

// What one handle's host heard: its statuses and stills, with the handle they came with.
struct Host {
    std::mutex lock;
    std::vector<int32_t> statuses;
    int stills = 0;
    size_t lastStillSize = 0;
    std::vector<CameraHandle> handlesSeen;
    std::atomic<uint64_t> frames{0};
    // A host that closes its camera inside the camera's own still callback.
    decltype(&::CloseCamera) closeInStill = nullptr;
    std::atomic<int32_t> closedInStill{1};

    std::vector<int32_t> Statuses()
    {
        std::lock_guard<std::mutex> guard(lock);
        return statuses;
    }
    int Stills()
    {
        std::lock_guard<std::mutex> guard(lock);
        return stills;
    }
};

void UVCCAM_CALL OnStatus(void *context, CameraHandle camera, int32_t status)
{
    Host &host = *static_cast<Host *>(context);
    std::lock_guard<std::mutex> guard(host.lock);
    host.statuses.push_back(status);
    host.handlesSeen.push_back(camera);
}

void UVCCAM_CALL OnStill(void *context, CameraHandle camera, const unsigned char *image,
                         uint32_t size)
{
    Host &host = *static_cast<Host *>(context);
    {
        std::lock_guard<std::mutex> guard(host.lock);
        ++host.stills;
        host.lastStillSize = image != nullptr ? size : 0;
        host.handlesSeen.push_back(camera);
    }
    if (host.closeInStill != nullptr) // its status 4 comes to OnStatus on this thread
        host.closedInStill = host.closeInStill(camera);
}

void UVCCAM_CALL OnFrame(void *context, const PreviewFrameInfo *, const unsigned char *)
{
    ++static_cast<Host *>(context)->frames;
}

class CameraHandles : public ::testing::Test {
protected:
    UvccamDll dll;
    VcamDevices devices;
    decltype(&::OpenCamera) open = UVCCAM_FN(dll, OpenCamera);
    decltype(&::CloseCamera) close = UVCCAM_FN(dll, CloseCamera);
    decltype(&::CameraStartPreview) start = UVCCAM_FN(dll, CameraStartPreview);
    decltype(&::CameraStopPreview) stop = UVCCAM_FN(dll, CameraStopPreview);
    decltype(&::CameraCaptureStill) still = UVCCAM_FN(dll, CameraCaptureStill);
    decltype(&::CameraGetVendorControl) getVendor = UVCCAM_FN(dll, CameraGetVendorControl);
    decltype(&::CameraSetVendorControl) setVendor = UVCCAM_FN(dll, CameraSetVendorControl);
    decltype(&::CameraGetUniqueID) uniqueId = UVCCAM_FN(dll, CameraGetUniqueID);

    // count cameras added, opened each into a window of its own (or none), previewing.
    struct Rig {
        std::vector<VcamDevice> devices;
        std::vector<std::unique_ptr<HostWindow>> windows;
        std::vector<std::unique_ptr<Host>> hosts;
        std::vector<CameraHandle> handles;
    };
    Rig OpenRig(int count, bool withWindows = true)
    {
        Rig rig;
        for (int i = 0; i < count; ++i) {
            rig.devices.push_back(devices.Add());
            rig.hosts.push_back(std::make_unique<Host>());
            rig.windows.push_back(withWindows ? std::make_unique<HostWindow>(320, 240) : nullptr);
            CameraHandle handle = nullptr;
            EXPECT_EQ(open(Narrow(rig.devices[i].path).c_str(),
                           withWindows ? rig.windows[i]->Handle() : nullptr, OnStatus, OnStill,
                           rig.hosts[i].get(), &handle),
                      UVCCAM_OK)
                << "camera " << i;
            EXPECT_NE(handle, nullptr);
            rig.handles.push_back(handle);
        }
        return rig;
    }

    // Every camera's capture pin keeps delivering.
    static bool AllStreaming(const Rig &rig)
    {
        std::vector<LONG> before;
        for (const VcamDevice &device : rig.devices)
            before.push_back(device.FramesDelivered(VCAM_PIN_CAPTURE));
        return PumpUntil(
            [&] {
                for (size_t i = 0; i < rig.devices.size(); ++i) {
                    if (rig.devices[i].FramesDelivered(VCAM_PIN_CAPTURE) < before[i] + 5)
                        return false;
                }
                return true;
            },
            10000);
    }
};

TEST_F(CameraHandles, TwoAndFourCamerasStreamAtOnceEachStillAndVendorCommandReachingItsOwn)
{
    for (int count : {2, 4}) {
        SCOPED_TRACE(std::to_string(count) + " cameras");
        Rig rig = OpenRig(count);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(start(rig.handles[i]), UVCCAM_OK);
        EXPECT_TRUE(AllStreaming(rig));
        for (int i = 0; i < count; ++i) // status 3, on the call's thread, to its own host
            EXPECT_EQ(rig.hosts[i]->Statuses(), std::vector<int32_t>{UVCCAM_STATUS_PREVIEW_STARTED});

        // A still of the last camera reaches its host alone, then one of each.
        EXPECT_EQ(still(rig.handles[count - 1]), UVCCAM_OK);
        EXPECT_TRUE(PumpUntil([&] { return rig.hosts[count - 1]->Stills() == 1; }, 10000));
        for (int i = 0; i < count - 1; ++i)
            EXPECT_EQ(rig.hosts[i]->Stills(), 0) << "camera " << i;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(still(rig.handles[i]), UVCCAM_OK);
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(PumpUntil([&] { return rig.hosts[i]->Stills() >= 1 + (i == count - 1); },
                                  10000));
            std::lock_guard<std::mutex> guard(rig.hosts[i]->lock);
            EXPECT_GT(rig.hosts[i]->lastStillSize, 0u);
            for (CameraHandle seen : rig.hosts[i]->handlesSeen)
                EXPECT_EQ(seen, rig.handles[i]) << "camera " << i;
        }

        // Each camera's wire log holds its own commands only, and each keeps its own value.
        for (const VcamDevice &device : rig.devices)
            VcamWireLogClear(device.id);
        for (int i = 0; i < count; ++i) {
            const int32_t value = 20 + 10 * i;
            EXPECT_EQ(setVendor(rig.handles[i], UVCCAM_VENDOR_BRIGHTNESS, &value, 1), UVCCAM_OK);
            for (int j = 0; j < count; ++j)
                EXPECT_EQ(VcamWireLogCount(rig.devices[j].id) > 0, j <= i)
                    << "camera " << j << " after the set on camera " << i;
        }
        for (int i = 0; i < count; ++i) {
            int32_t values[5] = {};
            EXPECT_EQ(getVendor(rig.handles[i], UVCCAM_VENDOR_BRIGHTNESS, values), 5);
            EXPECT_EQ(values[0], 20 + 10 * i) << "camera " << i;
        }
        // The unique identifiers differ: each call was answered by its own camera.
        std::vector<std::wstring> ids;
        for (CameraHandle handle : rig.handles) {
            wchar_t id[UVCCAM_UNIQUE_ID_BUFFER] = {};
            EXPECT_EQ(uniqueId(handle, id), UVCCAM_OK);
            ids.push_back(id);
        }
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());

        for (CameraHandle handle : rig.handles)
            EXPECT_EQ(close(handle), UVCCAM_OK);
        for (int i = 0; i < count; ++i) // the close stopped the preview: status 4
            EXPECT_EQ(rig.hosts[i]->Statuses().back(), UVCCAM_STATUS_PREVIEW_STOPPED);
        for (const VcamDevice &device : rig.devices)
            VcamRemoveDevice(device.id);
    }
}

TEST_F(CameraHandles, UnplugClosesThatCameraOnlyAndTheOthersStream)
{
    Rig rig = OpenRig(3);
    for (CameraHandle handle : rig.handles)
        EXPECT_EQ(start(handle), UVCCAM_OK);
    EXPECT_TRUE(AllStreaming(rig));

    devices.Unplug(rig.devices[1]);
    EXPECT_TRUE(PumpUntil([&] {
        const std::vector<int32_t> heard = rig.hosts[1]->Statuses();
        return std::find(heard.begin(), heard.end(), UVCCAM_STATUS_OPEN_DEVICE_REMOVED) !=
               heard.end();
    }));
    for (int i : {0, 2}) {
        EXPECT_TRUE(PumpUntil([&] {
            return rig.hosts[i]->Statuses().back() == UVCCAM_STATUS_OTHER_DEVICE_REMOVED;
        })) << "camera " << i;
    }
    // The removed camera is closed (its calls answer -2); its handle stays valid until closed.
    EXPECT_TRUE(PumpUntil([&] { return still(rig.handles[1]) == UVCCAM_NO_DEVICE; }));
    const int32_t value = 5;
    EXPECT_EQ(setVendor(rig.handles[1], UVCCAM_VENDOR_BRIGHTNESS, &value, 1), UVCCAM_NO_DEVICE);

    Rig others;
    others.devices = {rig.devices[0], rig.devices[2]};
    EXPECT_TRUE(AllStreaming(others));
    EXPECT_EQ(still(rig.handles[0]), UVCCAM_OK);
    EXPECT_TRUE(PumpUntil([&] { return rig.hosts[0]->Stills() == 1; }, 10000));

    // Closed in another order than opened.
    for (int i : {1, 2, 0})
        EXPECT_EQ(close(rig.handles[i]), UVCCAM_OK) << "camera " << i;
}

// A call that takes long on one camera (its graph's stop waits for the hardware) holds that
// camera only: another camera's vendor call, on another thread, does not wait for it.
TEST_F(CameraHandles, ACallOnOneCameraDoesNotWaitForAnotherCamerasCall)
{
    Rig rig = OpenRig(2);
    for (CameraHandle handle : rig.handles)
        EXPECT_EQ(start(handle), UVCCAM_OK);
    EXPECT_TRUE(AllStreaming(rig));
    ASSERT_EQ(VcamHoldNextStop(rig.devices[0].id, 1500), 0);
    std::atomic<bool> stopping{false};
    std::atomic<DWORD> stopMs{0};
    std::thread slow([&] {
        stopping = true;
        const DWORD begun = GetTickCount();
        EXPECT_EQ(stop(rig.handles[0]), UVCCAM_OK);
        stopMs = GetTickCount() - begun;
    });
    while (!stopping.load())
        Sleep(1);
    Sleep(200); // the stop is under way, holding the first camera's lock
    const DWORD begun = GetTickCount();
    int32_t values[5] = {};
    EXPECT_EQ(getVendor(rig.handles[1], UVCCAM_VENDOR_BRIGHTNESS, values), 5);
    const DWORD vendorMs = GetTickCount() - begun;
    slow.join();
    EXPECT_GE(stopMs.load(), 1000u) << "the stop was not held: the test shows nothing";
    EXPECT_LT(vendorMs, 700u) << "the second camera's call waited for the first camera's stop";
    for (CameraHandle handle : rig.handles)
        EXPECT_EQ(close(handle), UVCCAM_OK);
}

// Two threads close one handle while a third's call holds the camera: one close closes it, the
// other finds the handle gone once it gets the camera.
TEST_F(CameraHandles, ACloseThatWaitedForTheCameraFindsItClosed)
{
    Rig rig = OpenRig(1);
    const CameraHandle camera = rig.handles[0];
    EXPECT_EQ(start(camera), UVCCAM_OK);
    EXPECT_TRUE(AllStreaming(rig));
    ASSERT_EQ(VcamHoldNextStop(rig.devices[0].id, 1000), 0);
    std::thread holder([&] { EXPECT_EQ(stop(camera), UVCCAM_OK); });
    Sleep(200);
    std::atomic<int32_t> answers[2] = {1, 1};
    std::thread first([&] { answers[0] = close(camera); });
    std::thread second([&] { answers[1] = close(camera); });
    holder.join();
    first.join();
    second.join();
    std::vector<int32_t> got{answers[0].load(), answers[1].load()};
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int32_t>{UVCCAM_BAD_HANDLE, UVCCAM_OK}));
}

TEST_F(CameraHandles, ACameraClosedInsideItsOwnStillCallback)
{
    Rig rig = OpenRig(2);
    for (CameraHandle handle : rig.handles)
        EXPECT_EQ(start(handle), UVCCAM_OK);
    EXPECT_TRUE(AllStreaming(rig));
    rig.hosts[0]->closeInStill = close;
    EXPECT_EQ(still(rig.handles[0]), UVCCAM_OK);
    EXPECT_TRUE(PumpUntil([&] { return rig.hosts[0]->closedInStill.load() != 1; }, 10000));
    EXPECT_EQ(rig.hosts[0]->closedInStill.load(), UVCCAM_OK);
    EXPECT_EQ(close(rig.handles[0]), UVCCAM_BAD_HANDLE);
    EXPECT_EQ(rig.hosts[0]->Statuses().back(), UVCCAM_STATUS_PREVIEW_STOPPED);
    Rig other;
    other.devices = {rig.devices[1]};
    EXPECT_TRUE(AllStreaming(other));
    EXPECT_EQ(close(rig.handles[1]), UVCCAM_OK);
}

TEST_F(CameraHandles, StaleMadeUpAndNullHandlesAnswerBadHandle)
{
    Rig rig = OpenRig(2);
    const CameraHandle first = rig.handles[0];
    EXPECT_EQ(close(first), UVCCAM_OK);

    const CameraHandle made = reinterpret_cast<CameraHandle>(static_cast<uintptr_t>(0x12345678));
    for (CameraHandle bad : {first, made, static_cast<CameraHandle>(nullptr)}) {
        int32_t values[5] = {};
        ImageProperty format = {};
        EXPECT_EQ(close(bad), UVCCAM_BAD_HANDLE);
        EXPECT_EQ(start(bad), UVCCAM_BAD_HANDLE);
        EXPECT_EQ(still(bad), UVCCAM_BAD_HANDLE);
        EXPECT_EQ(getVendor(bad, UVCCAM_VENDOR_BRIGHTNESS, values), UVCCAM_BAD_HANDLE);
        EXPECT_EQ(UVCCAM_FN(dll, CameraGetCurrentFormat)(bad, 0, &format), UVCCAM_BAD_HANDLE);
        PreviewFrameInfo frame = {};
        EXPECT_EQ(UVCCAM_FN(dll, CameraGetLatestFrame)(bad, &frame, nullptr, 0),
                  UVCCAM_BAD_HANDLE);
        wchar_t text[256] = {};
        EXPECT_GT(UVCCAM_FN(dll, GetLastFailureText)(text, 256), 0);
        EXPECT_NE(std::wstring(text).find(L"CameraGetLatestFrame"), std::wstring::npos)
            << Narrow(text);
        EXPECT_NE(std::wstring(text).find(L"handle"), std::wstring::npos) << Narrow(text);
    }
    // The other camera is untouched by all of it.
    EXPECT_EQ(start(rig.handles[1]), UVCCAM_OK);
    EXPECT_EQ(close(rig.handles[1]), UVCCAM_OK);
}

TEST_F(CameraHandles, VendorControlsByIdentifierCheckTheirArguments)
{
    Rig rig = OpenRig(1);
    const CameraHandle camera = rig.handles[0];
    int32_t values[5] = {};
    const int32_t roi[4] = {1, 2, 3, 4};
    struct Case {
        const char *name;
        int32_t control;
        const int32_t *values;
        int32_t count;
        int32_t answer;
    };
    const Case sets[] = {
        {"an unknown control", 24, roi, 1, UVCCAM_FAILED},
        {"a negative control", -1, roi, 1, UVCCAM_FAILED},
        {"too many values", UVCCAM_VENDOR_BRIGHTNESS, roi, 2, UVCCAM_FAILED},
        {"no values for a value control", UVCCAM_VENDOR_BRIGHTNESS, nullptr, 1, UVCCAM_FAILED},
        {"the four values of the exposure window", UVCCAM_VENDOR_EXPOSURE_ROI, roi, 4, UVCCAM_OK},
        {"an action without values", UVCCAM_VENDOR_SAVE_SETTINGS, nullptr, 0, UVCCAM_OK},
        {"an action given a value", UVCCAM_VENDOR_RESTORE_DEFAULT, roi, 1, UVCCAM_FAILED},
    };
    for (const Case &c : sets) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(setVendor(camera, c.control, c.values, c.count), c.answer);
    }
    EXPECT_EQ(setVendor(camera, UVCCAM_VENDOR_EXPOSURE_ROI, roi, 4), UVCCAM_OK);
    EXPECT_EQ(getVendor(camera, UVCCAM_VENDOR_EXPOSURE_ROI, values), 4);
    EXPECT_EQ(std::vector<int32_t>(values, values + 4), std::vector<int32_t>(roi, roi + 4));
    EXPECT_EQ(getVendor(camera, UVCCAM_VENDOR_SAVE_SETTINGS, values), UVCCAM_FAILED);
    EXPECT_EQ(getVendor(camera, UVCCAM_VENDOR_BRIGHTNESS, nullptr), UVCCAM_FAILED);
    EXPECT_EQ(close(camera), UVCCAM_OK);
}

TEST_F(CameraHandles, TheFlatCameraBesideHandleCamerasAndNoDeviceOpenedTwice)
{
    HostWindow window;
    ASSERT_EQ(UVCCAM_FN(dll, InitializeDShow)(
                  window.Handle(), [](int32_t *) {}, [](unsigned char *, int32_t *) {}),
              UVCCAM_OK);
    const VcamDevice flat = devices.Add();
    ASSERT_EQ(UVCCAM_FN(dll, InitializeDevice)(Narrow(flat.path).c_str()), UVCCAM_DEVICE_READY);
    EXPECT_EQ(UVCCAM_FN(dll, StartPreview)(), UVCCAM_OK);

    // The flat API's device is not opened again by a handle, nor a handle's by the flat API.
    Host host;
    CameraHandle twice = nullptr;
    EXPECT_EQ(open(Narrow(flat.path).c_str(), nullptr, OnStatus, OnStill, &host, &twice),
              UVCCAM_ALREADY_OPEN);
    EXPECT_EQ(twice, nullptr);

    Rig rig = OpenRig(1, false); // frames only, no window
    CameraHandle again = nullptr;
    EXPECT_EQ(open(Narrow(rig.devices[0].path).c_str(), nullptr, nullptr, nullptr, nullptr, &again),
              UVCCAM_ALREADY_OPEN);
    EXPECT_EQ(UVCCAM_FN(dll, CameraSubscribeFrames)(rig.handles[0], OnFrame, rig.hosts[0].get(),
                                                    UVCCAM_FRAMES_NATIVE, UVCCAM_FRAMES_EVERY, 4),
              UVCCAM_OK);
    EXPECT_EQ(start(rig.handles[0]), UVCCAM_OK);
    EXPECT_TRUE(PumpUntil([&] { return rig.hosts[0]->frames.load() >= 5; }, 10000));

    // Both stream; the flat camera's stop and close leave the handle's camera streaming.
    Rig both;
    both.devices = {flat, rig.devices[0]};
    EXPECT_TRUE(AllStreaming(both));
    EXPECT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), UVCCAM_OK);
    EXPECT_EQ(UVCCAM_FN(dll, InitializeDevice)(Narrow(rig.devices[0].path).c_str()),
              UVCCAM_DEVICE_OPEN_FAILED);
    Rig handleOnly;
    handleOnly.devices = {rig.devices[0]};
    EXPECT_TRUE(AllStreaming(handleOnly));
    // Free again once the handle is closed.
    EXPECT_EQ(close(rig.handles[0]), UVCCAM_OK);
    EXPECT_EQ(UVCCAM_FN(dll, InitializeDevice)(Narrow(rig.devices[0].path).c_str()),
              UVCCAM_DEVICE_READY);
    EXPECT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), UVCCAM_OK);
    EXPECT_EQ(UVCCAM_FN(dll, DeinitializeDShow)(), UVCCAM_OK);
}

} // namespace
