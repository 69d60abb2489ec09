// The preview in the host window.
#pragma once

#include <cstdint>

struct Camera;

// Fits the video into the host window's client area: 0 (also when the renderer refuses),
// -2 no device open, -1 no display control.
int32_t SetVideoWindowPosition(Camera &camera, int32_t width, int32_t height);
