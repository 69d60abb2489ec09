// A small baseline JPEG encoder: JFIF, YCbCr 4:2:2 (the sampling UVC cameras send), the
// example Huffman tables, quality-scaled example quantisation tables.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vcam {

// rgb: packed RGB24, top row first. quality 1..100. Any size from 1x1.
std::vector<std::uint8_t> EncodeJpeg(const std::uint8_t *rgb, int width, int height, int quality);

// The same encoder an MCU (16x8 pixels, two luma blocks and one of each chroma) at a time, for a
// picture sent with a restart marker after every MCU: each MCU's bytes then depend on its pixels
// alone, so a picture can be put together from MCUs coded once.
class McuEncoder {
public:
    explicit McuEncoder(int quality);
    ~McuEncoder();
    McuEncoder(const McuEncoder &) = delete;
    McuEncoder &operator=(const McuEncoder &) = delete;
    // SOI to SOS: with the Huffman tables or without (the decoder then takes the example tables),
    // and a restart interval of that many MCUs (0: none).
    std::vector<std::uint8_t> Headers(int width, int height, bool huffmanTables,
                                      int restartInterval) const;
    // Appends one MCU's entropy-coded bytes (rgb: 16x8 packed RGB24, top row first).
    void Encode(const std::uint8_t *rgb, std::vector<std::uint8_t> &out) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Exposed for tests: the forward DCT of one 8x8 block (row-major input, level-shifted),
// scaled as the orthonormal 2-D DCT-II with the JPEG normalisation (F(0,0) = 8 x mean).
void ForwardDct(const float in[64], float out[64]);

} // namespace vcam
