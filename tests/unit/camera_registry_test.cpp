// The cameras the library drives: handles that are never reused nor read through once closed,
// cameras that outlive their handle while a call holds them, and one camera per device whatever
// the letter case of its path.
#include <gtest/gtest.h>

#include <cwctype>
#include <memory>
#include <string>

#include "camera_registry.h"

namespace {

std::shared_ptr<Camera> NewCamera()
{
    return AddCamera([](Camera &) {});
}

TEST(CameraRegistry, AClosedHandleFindsNothingAndIsNeverGivenOutAgain)
{
    const std::shared_ptr<Camera> first = NewCamera();
    const CameraHandle closed = first->handle;
    EXPECT_EQ(FindCamera(closed), first);
    RemoveCamera(closed);
    EXPECT_EQ(FindCamera(closed), nullptr);
    EXPECT_EQ(first->handle, closed) << "a call that holds the camera still reads it";
    const std::shared_ptr<Camera> second = NewCamera();
    EXPECT_NE(second->handle, closed);
    EXPECT_EQ(FindCamera(nullptr), nullptr) << "the flat API's camera is no handle's";
    RemoveCamera(second->handle);
    RemoveCamera(closed); // twice: nothing happens
}

TEST(CameraRegistry, TheHostIsInPlaceBeforeOtherThreadsFindTheCamera)
{
    bool listedWhilePreparing = true;
    const std::shared_ptr<Camera> camera = AddCamera([&](Camera &made) {
        listedWhilePreparing = FindCamera(made.handle) != nullptr;
        made.context = &listedWhilePreparing;
    });
    EXPECT_FALSE(listedWhilePreparing);
    EXPECT_EQ(FindCamera(camera->handle)->context, &listedWhilePreparing);
    RemoveCamera(camera->handle);
}

TEST(CameraRegistry, OneCameraPerDeviceWhateverTheLetterCase)
{
    const std::wstring path = L"\\\\?\\usb#vid_2bd9&pid_0001&mi_00#7&1&0&0000#{guid}\\global";
    std::wstring capitals = path;
    for (wchar_t &c : capitals)
        c = static_cast<wchar_t>(towupper(c));
    const std::shared_ptr<Camera> a = NewCamera();
    const std::shared_ptr<Camera> b = NewCamera();
    EXPECT_TRUE(ReserveDevicePath(*a, path.c_str()));
    EXPECT_TRUE(ReserveDevicePath(*a, capitals.c_str())) << "a camera may reserve its own again";
    EXPECT_FALSE(ReserveDevicePath(*b, capitals.c_str()));
    EXPECT_FALSE(ReserveDevicePath(DefaultCamera(), path.c_str()));
    EXPECT_TRUE(ReserveDevicePath(*b, (path + L"x").c_str())) << "another device";
    ReleaseDevicePath(*a);
    EXPECT_TRUE(ReserveDevicePath(DefaultCamera(), path.c_str()));
    ReleaseDevicePath(DefaultCamera());
    // A closed handle's reservation goes with it.
    EXPECT_TRUE(ReserveDevicePath(*a, path.c_str()));
    RemoveCamera(a->handle);
    EXPECT_TRUE(ReserveDevicePath(*b, path.c_str()));
    RemoveCamera(b->handle);
}

TEST(CameraRegistry, AnOpenSerialFindsItsCameraUntilTheNextOpen)
{
    const std::shared_ptr<Camera> camera = NewCamera();
    EXPECT_EQ(CameraOfOpen(0), nullptr) << "0 is no open";
    const unsigned serial = NextOpenSerial();
    camera->deviceOpenSerial = serial;
    EXPECT_EQ(CameraOfOpen(serial), camera);
    camera->deviceOpenSerial = NextOpenSerial();
    EXPECT_EQ(CameraOfOpen(serial), nullptr);
    RemoveCamera(camera->handle);
    EXPECT_EQ(CameraOfOpen(camera->deviceOpenSerial.load()), nullptr);
}

} // namespace
