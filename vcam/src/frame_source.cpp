/*
 * Computes a test picture from nothing but position, size, frame number and camera mark, so the
 * same arguments give the same pixels. PatternPixel decides each colour, PatternRow gathers a row,
 * and RenderRgb24 and RenderFrame pack the rows into their byte layouts. MJPG takes another path:
 * RenderFrame passes the request on to the object from MjpgFramesOf. Widths and heights must be
 * positive, since the pattern divides by the width.
 */
#include "frame_source.h"

#include <algorithm>
#include <cstring>

#include "mjpg_frames.h"

namespace vcam {

namespace {

constexpr PatternColour kBars[8] = {
    {255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
    {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0},
};

// Limits before narrowing, since a plain cast would wrap 256 to 0.
std::uint8_t ClampByte(int value)
{
    return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// BT.601 studio range, as cameras send YUY2.
void ToYuv(const PatternColour &c, std::uint8_t &y, std::uint8_t &u, std::uint8_t &v)
{
    // Weights are in 256ths, and the 128 rounds to nearest. White gives (56100 + 128) >> 8 = 219,
    // plus 16 is 235; black gives 16.
    y = ClampByte(((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8) + 16);
    // The weights of u, and those of v, add up to 0, so any grey lands on 128. The sums can be
    // negative, which the added 128 brings back into a byte.
    u = ClampByte(((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8) + 128);
    v = ClampByte(((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8) + 128);
}

// One row of the pattern, into a reusable buffer.
void PatternRow(int y, int width, int height, std::uint64_t frame, std::uint16_t camera,
                std::vector<PatternColour> &row)
{
    row.resize(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        row[static_cast<std::size_t>(x)] = PatternPixel(x, y, width, height, frame, camera);
}

} // namespace

// The mask keeps the index in the table: 8 gives white again.
PatternColour BarColour(int i)
{
    return kBars[i & 7];
}

std::size_t FrameBufferSize(PixelFormat format, int width, int height)
{
    // Widened before multiplying, so the product is not limited to the range of int.
    auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    switch (format) {
    case PixelFormat::Rgb32:
        return pixels * 4;
    case PixelFormat::Yuy2:
    case PixelFormat::Uyvy:
    case PixelFormat::Mjpg:
        return pixels * 2;
    }
    return 0;
}

// For height 480 the bars end at 320, the ramp at 400 and the mark at 440; the box is 80 high and
// starts at row 120, centred in the bars.
PatternGeometry GeometryOf(int height)
{
    PatternGeometry g{};
    g.barsEnd = height * 2 / 3;
    g.rampEnd = height * 5 / 6;
    g.markEnd = g.rampEnd + (height - g.rampEnd) / 2;
    g.box = std::max(4, height / 6);
    g.boxTop = g.barsEnd / 2 - g.box / 2;
    return g;
}

// The remainder comes first to keep the product small, and the division last to keep precision: at
// width 640, frame 3 gives 1920 / 60 = 32, where a rounded step of 10 would give 30.
int BoxLeft(std::uint64_t frame, int width)
{
    return static_cast<int>((frame % kBoxCycle) * static_cast<std::uint64_t>(width) / kBoxCycle);
}

PatternColour PatternPixel(int x, int y, int width, int height, std::uint64_t frame,
                           std::uint16_t camera)
{
    const PatternGeometry g = GeometryOf(height);
    if (y < g.barsEnd) {
        // Distance from the box's left edge. At width 640 and frame 59 the box starts at 629, so
        // column 5 gives -624, which wraps to 16 and lies inside an 80-wide box.
        int dx = x - BoxLeft(frame, width);
        if (dx < 0)
            dx += width; // the box wraps round the right edge
        const int dy = y - g.boxTop;
        if (dx < g.box && dy >= 0 && dy < g.box) {
            const int rim = std::max(2, g.box / 12);
            bool onRim = dx < rim || dy < rim || dx >= g.box - rim || dy >= g.box - rim;
            return onRim ? PatternColour{255, 255, 255} : PatternColour{0, 0, 0};
        }
        return kBars[std::min(7, x * 8 / width)];
    }
    if (y < g.rampEnd) {
        // Dividing by width - 1 makes the last column exactly 255; a width of 1 would divide by
        // zero and gets 0.
        auto level = static_cast<std::uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
        return {level, level, level};
    }
    const int cell = x * 16 / width;
    // Cell 0 shows bit 15 and cell 15 bit 0, so frame 5 lights cells 13 and 15. Only the low 16
    // bits appear, so the frame band repeats after 65536 frames.
    const std::uint64_t bits = y < g.markEnd ? camera : frame;
    bool bit = ((bits >> (15 - cell)) & 1) != 0;
    return bit ? PatternColour{255, 255, 255} : PatternColour{0, 0, 0};
}

// Rows follow each other with no padding, so row y starts at y * width * 3.
std::vector<std::uint8_t> RenderRgb24(int width, int height, std::uint64_t frame,
                                      std::uint16_t camera)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    std::vector<PatternColour> row;
    for (int y = 0; y < height; ++y) {
        PatternRow(y, width, height, frame, camera, row);
        std::uint8_t *out = rgb.data() + static_cast<std::size_t>(y) * width * 3;
        for (const auto &c : row) {
            *out++ = c.r;
            *out++ = c.g;
            *out++ = c.b;
        }
    }
    return rgb;
}

std::size_t RenderFrame(PixelFormat format, int width, int height, std::uint64_t frame,
                        std::uint8_t *buffer, std::size_t capacity, const FrameStyle &style)
{
    // Handed over before the size check below: FrameBufferSize is only an upper bound for MJPG, so
    // Render gets the capacity itself.
    if (format == PixelFormat::Mjpg)
        return MjpgFramesOf(width, height).Render(frame, style, buffer, capacity);
    const std::size_t size = FrameBufferSize(format, width, height);
    // Checked before the first write, so a refused buffer stays untouched.
    if (capacity < size)
        return 0;
    std::vector<PatternColour> row;
    const auto stride = static_cast<std::size_t>(width) * (format == PixelFormat::Rgb32 ? 4 : 2);
    for (int y = 0; y < height; ++y) {
        PatternRow(y, width, height, frame, style.camera, row);
        if (format == PixelFormat::Rgb32) {
            // A bottom-up DIB (positive biHeight): the last row of the buffer is the top row.
            std::uint8_t *out = buffer + static_cast<std::size_t>(height - 1 - y) * stride;
            for (const auto &c : row) {
                *out++ = c.b;
                *out++ = c.g;
                *out++ = c.r;
                *out++ = 0xFF;
            }
            continue;
        }
        std::uint8_t *out = buffer + static_cast<std::size_t>(y) * stride;
        // Two neighbouring pixels share one u and one v in four bytes; the condition keeps x + 1
        // inside the row.
        for (int x = 0; x + 1 < width; x += 2) {
            std::uint8_t y0, u0, v0, y1, u1, v1;
            ToYuv(row[static_cast<std::size_t>(x)], y0, u0, v0);
            ToYuv(row[static_cast<std::size_t>(x + 1)], y1, u1, v1);
            // The sum is an int, so it cannot overflow a byte, and the 1 rounds halves up: 91 and
            // 128 give 110.
            auto u = static_cast<std::uint8_t>((u0 + u1 + 1) / 2);
            auto v = static_cast<std::uint8_t>((v0 + v1 + 1) / 2);
            if (format == PixelFormat::Yuy2) {
                out[0] = y0, out[1] = u, out[2] = y1, out[3] = v;
            } else {
                out[0] = u, out[1] = y0, out[2] = v, out[3] = y1;
            }
            out += 4;
        }
    }
    return size;
}

} // namespace vcam
