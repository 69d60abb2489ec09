// Opening and closing the one camera the library drives.
#pragma once

#include <cstdint>

// The device-open sequence: 0 when the graph was built, the negative result of the failing step,
// 1 after a caught exception.
int32_t InitDShow();
// The device-close sequence: stops the preview, releases the graph, closes the extension unit.
void DeInitDShow();
// The close after the open camera was unplugged: closes the device only while it is the one
// whose open had the given serial (g_deviceOpenSerial), so never a camera the host opened since.
void CloseRemovedDevice(unsigned openSerial);
// The answer of the host window's procedure to the removal close message.
constexpr LRESULT kRemovalCloseDone = 0x75766363;
// Fits the video into the host window's client area: 0 (also when the renderer refuses),
// -2 no device open, -1 no display control.
int32_t SetVideoWindowPosition(int32_t width, int32_t height);
