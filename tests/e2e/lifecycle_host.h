// A host of the library on the test thread, as the lifecycle tests drive it: its window, the
// statuses its callback heard, the virtual camera's devices.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host_window.h"
#include "uvccam_dll.h"
#include "vcam_fixture.h"

inline std::vector<int32_t> g_statuses;
inline void __cdecl RecordStatus(int32_t *status) { g_statuses.push_back(*status); }
inline void __cdecl IgnoreFrame(unsigned char *, int32_t *) {}

inline std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

class LifecycleHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_statuses.clear();
        ASSERT_EQ(UVCCAM_FN(dll, InitializeDShow)(window.Handle(), RecordStatus, IgnoreFrame), 0);
    }
    void TearDown() override { UVCCAM_FN(dll, DeinitializeDevice)(); }

    int32_t Open(const VcamDevice &camera)
    {
        return UVCCAM_FN(dll, InitializeDevice)(Narrow(camera.path).c_str());
    }
    int32_t Start() { return UVCCAM_FN(dll, StartPreview)(); }
    int32_t Stop() { return UVCCAM_FN(dll, StopPreview)(); }
    int32_t Close() { return UVCCAM_FN(dll, DeinitializeDevice)(); }

    UvccamDll dll;
    VcamDevices devices;
    HostWindow window{640, 480};
};

