// The preview in the host window.
#pragma once

#include <cstdint>

struct Camera;

// Fits the video into the host window's client area: 0 (also when the renderer refuses),
// -2 no device open, -1 no display control.
int32_t SetVideoWindowPosition(Camera &camera, int32_t width, int32_t height);

// Runs the camera's graph and tells its host status 3: 0, -2 no device open, -3 no status
// callback (the flat API's camera only), -1 the graph would not run.
int32_t StartCameraPreview(Camera &camera);
// Stops a running graph (a paused one stays paused) and tells its host status 4 unless the
// camera was removed: 0, -2 no device open, -4 not running, -1 the graph would not stop.
int32_t StopCameraPreview(Camera &camera);
