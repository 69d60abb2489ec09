/*
 * Builds a whole .bmp file in memory: two headers, then the pixel rows written from the bottom up.
 * The byte count function decides which input lengths are accepted, and the converter checks
 * against it before it allocates or reads. Four input bytes then become two pixels that share one
 * pair of colour values, and both go through the fixed-point conversion and its clamp.
 */
#include "still_image.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace cli {

namespace {

uint8_t Clamp(int value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// BT.601, Y 16..235 and U, V 16..240, in fixed point (8 fraction bits).
void ToBgr(int y, int u, int v, uint8_t *bgr)
{
    // Luma 16 gives 0 and 235 gives 298 * 219 = 65262, which becomes 255 after rounding and the
    // shift.
    const int c = 298 * (y - 16);
    const int d = u - 128;
    const int e = v - 128;
    // Adding 128 rounds to nearest before the shift drops 8 bits. Input outside the studio range
    // overshoots: y 255 with neutral chroma gives 278 and needs the clamp.
    bgr[0] = Clamp((c + 516 * d + 128) >> 8);
    bgr[1] = Clamp((c - 100 * d - 208 * e + 128) >> 8);
    bgr[2] = Clamp((c + 409 * e + 128) >> 8);
}

} // namespace

size_t PackedYuvBytes(int width, int height)
{
    return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) * 2
                                   : 0;
}

std::vector<uint8_t> PackedYuvToBitmap(const uint8_t *data, size_t length, int width, int height,
                                       PackedYuv layout)
{
    if (width % 2 != 0 || PackedYuvBytes(width, height) == 0 ||
        length != PackedYuvBytes(width, height))
        return {};
    // Rounds the row up to a multiple of 4: width 2 has 6 bytes, and 9 & ~3 gives 8. The
    // zero-filled vector supplies the padding.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
    const size_t pixelBytes = stride * static_cast<size_t>(height);
    const size_t offset = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    std::vector<uint8_t> file(offset + pixelBytes, 0);

    BITMAPFILEHEADER fileHeader = {};
    fileHeader.bfType = 0x4D42; // "BM"
    fileHeader.bfSize = static_cast<DWORD>(file.size());
    fileHeader.bfOffBits = static_cast<DWORD>(offset);
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height; // bottom-up
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(pixelBytes);
    std::memcpy(file.data(), &fileHeader, sizeof(fileHeader));
    std::memcpy(file.data() + sizeof(fileHeader), &info, sizeof(info));

    const bool yFirst = layout == PackedYuv::Yuy2;
    for (int row = 0; row < height; ++row) {
        const uint8_t *in = data + static_cast<size_t>(row) * static_cast<size_t>(width) * 2;
        uint8_t *out = file.data() + offset + static_cast<size_t>(height - 1 - row) * stride;
        for (int x = 0; x < width; x += 2, in += 4, out += 6) {
            const int y0 = yFirst ? in[0] : in[1];
            const int u = yFirst ? in[1] : in[0];
            const int y1 = yFirst ? in[2] : in[3];
            const int v = yFirst ? in[3] : in[2];
            ToBgr(y0, u, v, out);
            ToBgr(y1, u, v, out + 3);
        }
    }
    return file;
}

} // namespace cli
