// A host window on the test thread with the library started on it, and the virtual camera's
// devices; each test opens what it needs, and the close and the platform entry points are put
// back after it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "graph_objects.h"
#include "host_window.h"
#include "uvccam.h"
#include "vcam_fixture.h"

inline void __cdecl IgnoreStatus(int32_t *) {}
inline void __cdecl IgnoreFrame(unsigned char *, int32_t *) {}

inline std::string Narrow(const std::wstring &text)
{
    return std::string(text.begin(), text.end());
}

class OpenCameraFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_graphPlatform = kSystemGraphPlatform;
        ASSERT_EQ(InitializeDShow(window.Handle(), IgnoreStatus, IgnoreFrame), 0);
    }
    void TearDown() override
    {
        DeinitializeDevice();
        g_graphPlatform = kSystemGraphPlatform;
    }
    int32_t Open(const VcamDevice &camera) { return InitializeDevice(Narrow(camera.path).c_str()); }

    VcamDevices devices;
    HostWindow window;
};
