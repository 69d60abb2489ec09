// The fixture of the vcam's tests that add devices: COM on the test's thread, no vcam device
// before or after a test, and none of the vcam's COM objects left alive once the devices are gone.
#pragma once

#include <gtest/gtest.h>

#include "vcam_fixture.h"

class VcamTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        devices.Vcam().RemoveAllDevices();
        EXPECT_TRUE(devices.Vcam().WaitForNoLiveObjects());
    }

    ComApartment com;
    VcamDevices devices;
};
