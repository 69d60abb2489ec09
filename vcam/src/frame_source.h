// The camera's picture: a moving test pattern in every pixel format the camera sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vcam {

enum class PixelFormat { Rgb32, Yuy2, Uyvy, Mjpg };

// Bytes a frame of the format needs in a sample buffer. For MJPG an upper bound of the JPEG
// data (two bytes a pixel), as UVC cameras announce their maximum frame size.
std::size_t FrameBufferSize(PixelFormat format, int width, int height);

// The pattern, top row first: eight colour bars across the upper two thirds with a black box
// (white rim) that moves right by a sixtieth of the width each frame (so its cycle is 60 frames),
// a grey ramp below, then two bands of 16 black or white cells, most significant first: the
// camera's mark (which camera sent the picture), and along the bottom the frame number.
struct PatternColour {
    std::uint8_t r, g, b;
};
PatternColour PatternPixel(int x, int y, int width, int height, std::uint64_t frame,
                           std::uint16_t camera = 0);

// Where the pattern's parts lie in a picture of that height (the width scales the columns only).
struct PatternGeometry {
    int barsEnd, rampEnd, markEnd; // the bands end there; the frame number's runs to the bottom
    int box, boxTop;               // the box's side and first row
};
PatternGeometry GeometryOf(int height);
constexpr int kBoxCycle = 60;
// The box's first column in frame number frame.
int BoxLeft(std::uint64_t frame, int width);

// What a frame carries beside its number.
struct FrameStyle {
    std::uint16_t camera = 0;  // the camera's mark
    bool huffmanTables = true; // MJPG: the frames carry their Huffman tables
};
// The colour of bar i (0..7): white, yellow, cyan, green, magenta, red, blue, black.
PatternColour BarColour(int i);

// Renders frame number frame of the pattern; returns the bytes written (0 when capacity is too
// small or, for MJPG, when the picture does not fit).
std::size_t RenderFrame(PixelFormat format, int width, int height, std::uint64_t frame,
                        std::uint8_t *buffer, std::size_t capacity,
                        const FrameStyle &style = FrameStyle());

// The pattern as packed RGB24, top row first (the encoder's input, and a test's reference).
std::vector<std::uint8_t> RenderRgb24(int width, int height, std::uint64_t frame,
                                      std::uint16_t camera = 0);

} // namespace vcam
