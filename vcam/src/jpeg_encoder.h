// A small baseline JPEG encoder: JFIF, YCbCr 4:2:2 (the sampling UVC cameras send), the
// example Huffman tables, quality-scaled example quantisation tables.
#pragma once

#include <cstdint>
#include <vector>

namespace vcam {

// rgb: packed RGB24, top row first. quality 1..100. Any size from 1x1.
std::vector<std::uint8_t> EncodeJpeg(const std::uint8_t *rgb, int width, int height, int quality);

// Exposed for tests: the forward DCT of one 8x8 block (row-major input, level-shifted),
// scaled as the orthonormal 2-D DCT-II with the JPEG normalisation (F(0,0) = 8 x mean).
void ForwardDct(const float in[64], float out[64]);

} // namespace vcam
