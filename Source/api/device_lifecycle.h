// Opening and closing the one camera the library drives.
#pragma once

#include <cstdint>

// The device-open sequence: 0 when the graph was built, the negative result of the failing step,
// 1 after a caught exception.
int32_t InitDShow();
// The device-close sequence: stops the preview, releases the graph, closes the extension unit.
void DeInitDShow();
// When no window on the device's thread can take the close after a removal: the device counts as
// closed, and its graph waits for ReleasePendingDevice on that thread.
void MarkDeviceClosed();
// On the device's thread (at the start of each export there): releases a graph that waits.
void ReleasePendingDevice();
