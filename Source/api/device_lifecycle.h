// Opening and closing a camera.
#pragma once

#include <cstdint>

#include <objidl.h>

struct Camera;

// The device-open sequence: 0 when the graph was built, the negative result of the failing step,
// 1 after a caught exception.
int32_t InitDShow(Camera &camera, IMoniker *device);
// The device-close sequence: stops the preview, releases the graph, closes the extension unit.
void DeInitDShow(Camera &camera);
// When no window on the device's thread takes the close after a removal: the device counts as
// closed, and its graph is handed to that thread to release at its next export or drain.
void MarkDeviceClosed(Camera &camera);
