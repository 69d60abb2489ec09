// Stills as files. MJPG stills are JPEG files as they come; YUY2 and UYVY stills (packed 4:2:2,
// top row first) are written raw, or converted to a 24-bit bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cli {

enum class PackedYuv {
    Yuy2, // Y0 U Y1 V
    Uyvy, // U Y0 V Y1
};

// The bytes of a packed 4:2:2 picture of width x height (width even).
size_t PackedYuvBytes(int width, int height);

// A .bmp file (BITMAPFILEHEADER, BITMAPINFOHEADER, bottom-up BGR rows padded to 4 bytes) of the
// picture, with the BT.601 studio-range conversion cameras use. Empty when data is not
// PackedYuvBytes(width, height) long.
std::vector<uint8_t> PackedYuvToBitmap(const uint8_t *data, size_t length, int width, int height,
                                       PackedYuv layout);

} // namespace cli
