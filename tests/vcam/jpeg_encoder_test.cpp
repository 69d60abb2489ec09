// The JPEG encoder and the test pattern. The JPEG files written here are decoded by the system's
// decoder in the CTest entry vcam_jpeg_files_decode and compared with the reference pictures
// written beside them.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "frame_source.h"
#include "jpeg_encoder.h"
#include "test_output.h"

namespace {

using vcam::PixelFormat;

// The markers of a JPEG up to its scan, and whether the entropy-coded data after it is clean
// (every 0xFF stuffed, EOI last).
struct Markers {
    std::vector<std::uint8_t> order;
    int width = 0, height = 0;
    bool cleanScan = false;
};

Markers ReadMarkers(const std::vector<std::uint8_t> &jpeg)
{
    Markers m;
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return m;
    m.order.push_back(0xD8);
    std::size_t i = 2;
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
        std::uint8_t marker = jpeg[i + 1];
        std::size_t length = (static_cast<std::size_t>(jpeg[i + 2]) << 8) | jpeg[i + 3];
        m.order.push_back(marker);
        if (marker == 0xC0) {
            m.height = (jpeg[i + 5] << 8) | jpeg[i + 6];
            m.width = (jpeg[i + 7] << 8) | jpeg[i + 8];
        }
        i += 2 + length;
        if (marker == 0xDA)
            break;
    }
    bool clean = true;
    for (; i + 2 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] != 0x00)
            clean = false;
    m.cleanScan = clean && jpeg[jpeg.size() - 2] == 0xFF && jpeg.back() == 0xD9;
    return m;
}

TEST(ForwardDct, MatchesTheDefinitionOfTheTransform)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(-128.0f, 127.0f);
    for (int trial = 0; trial < 20; ++trial) {
        float block[64], fast[64];
        for (float &v : block)
            v = level(random);
        vcam::ForwardDct(block, fast);
        for (int u = 0; u < 8; ++u) {
            for (int v = 0; v < 8; ++v) {
                double sum = 0;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        sum += block[y * 8 + x] * std::cos((2 * y + 1) * u * M_PI / 16) *
                               std::cos((2 * x + 1) * v * M_PI / 16);
                double cu = u == 0 ? M_SQRT1_2 : 1.0, cv = v == 0 ? M_SQRT1_2 : 1.0;
                double reference = 0.25 * cu * cv * sum;
                EXPECT_NEAR(fast[u * 8 + v], reference, 0.05) << "(" << u << "," << v << ")";
            }
        }
    }
}

TEST(JpegEncoder, WritesABaselineJfifFileOfAnySize)
{
    const std::pair<int, int> sizes[] = {{1, 1}, {17, 9}, {640, 480}, {1280, 720}, {1920, 1080}};
    for (const auto &[width, height] : sizes) {
        std::vector<std::uint8_t> rgb = vcam::RenderRgb24(width, height, 5);
        std::vector<std::uint8_t> jpeg = vcam::EncodeJpeg(rgb.data(), width, height, 85);
        Markers m = ReadMarkers(jpeg);
        const std::vector<std::uint8_t> expected = {0xD8, 0xE0, 0xDB, 0xC0, 0xC4,
                                                    0xC4, 0xC4, 0xC4, 0xDA};
        EXPECT_EQ(m.order, expected) << width << "x" << height;
        EXPECT_EQ(m.width, width);
        EXPECT_EQ(m.height, height);
        EXPECT_TRUE(m.cleanScan) << width << "x" << height;
        EXPECT_LT(jpeg.size(), vcam::FrameBufferSize(PixelFormat::Mjpg, width, height) + 1024);
    }
    EXPECT_TRUE(vcam::EncodeJpeg(nullptr, 4, 4, 85).empty());
}

// Pictures for the system decoder, with the reference they must come close to. (At quality 90
// the system's own encoder comes within the same distance of these pictures: saturated bars with
// sharp edges are hard on 4:2:2 chroma. The smallest, bars two pixels wide, gets no reference.)
TEST(JpegEncoder, WritesPicturesForTheSystemDecoder)
{
    const std::pair<int, int> sizes[] = {{640, 480}, {333, 197}, {16, 8}};
    for (const auto &[width, height] : sizes) {
        std::vector<std::uint8_t> rgb = vcam::RenderRgb24(width, height, 12345);
        std::vector<std::uint8_t> jpeg = vcam::EncodeJpeg(rgb.data(), width, height, 90);
        const std::wstring base =
            L"pattern_" + std::to_wstring(width) + L"x" + std::to_wstring(height);
        ASSERT_TRUE(WriteFileBytes(TestOutputPath(base + L".jpg"), jpeg.data(), jpeg.size()));
        if (width < 64)
            continue;
        std::string header =
            "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        std::vector<std::uint8_t> ppm(header.begin(), header.end());
        ppm.insert(ppm.end(), rgb.begin(), rgb.end());
        ASSERT_TRUE(WriteFileBytes(TestOutputPath(base + L".ref.ppm"), ppm.data(), ppm.size()));
    }
}

TEST(RenderFrame, AnMjpgFrameIsAJpegThatFitsOrNothing)
{
    std::vector<std::uint8_t> buffer(vcam::FrameBufferSize(PixelFormat::Mjpg, 640, 480));
    std::size_t size =
        vcam::RenderFrame(PixelFormat::Mjpg, 640, 480, 3, buffer.data(), buffer.size());
    ASSERT_GT(size, 0u);
    buffer.resize(size);
    EXPECT_EQ(ReadMarkers(buffer).width, 640);
    std::vector<std::uint8_t> tiny(64);
    EXPECT_EQ(vcam::RenderFrame(PixelFormat::Mjpg, 640, 480, 3, tiny.data(), tiny.size()), 0u);
}

// ---- the pattern ----

TEST(Pattern, TheBottomCellsCarryTheFrameNumber)
{
    const int width = 320, height = 240;
    for (std::uint64_t frame : {0ull, 1ull, 0x8001ull, 0xA5C3ull}) {
        std::uint64_t read = 0;
        for (int cell = 0; cell < 16; ++cell) {
            vcam::PatternColour c =
                vcam::PatternPixel(cell * width / 16 + 2, height - 2, width, height, frame);
            read = (read << 1) | (c.r > 128 ? 1 : 0);
        }
        EXPECT_EQ(read, frame);
    }
}

TEST(Pattern, TheBoxMovesASixtiethOfTheWidthEachFrame)
{
    const int width = 600, height = 480;
    auto boxLeft = [&](std::uint64_t frame) {
        const int row = height / 3; // the box's middle row
        for (int x = 0; x < width; ++x) {
            vcam::PatternColour c = vcam::PatternPixel(x, row, width, height, frame);
            vcam::PatternColour bar = vcam::BarColour(x * 8 / width);
            if (c.r != bar.r || c.g != bar.g || c.b != bar.b)
                return x;
        }
        return -1;
    };
    EXPECT_EQ(boxLeft(3) - boxLeft(0), 30);
    EXPECT_EQ(boxLeft(10) - boxLeft(9), 10);
}

TEST(RenderFrame, RawFormatsLayTheirBytesOutAsTheirFourccSays)
{
    const int width = 64, height = 48;
    std::vector<std::uint8_t> rgb32(vcam::FrameBufferSize(PixelFormat::Rgb32, width, height));
    ASSERT_EQ(vcam::RenderFrame(PixelFormat::Rgb32, width, height, 0, rgb32.data(), rgb32.size()),
              rgb32.size());
    // Bottom-up: the top-left pixel (white bar) is the first of the last row; the bottom-left
    // (frame-number cell 0 of frame 0) is black.
    const std::size_t lastRow = static_cast<std::size_t>(height - 1) * width * 4;
    EXPECT_EQ(rgb32[lastRow + 0], 255);
    EXPECT_EQ(rgb32[lastRow + 3], 255);
    EXPECT_EQ(rgb32[0], 0);
    // Yellow (second bar): blue 0, green and red full.
    const std::size_t yellow = lastRow + static_cast<std::size_t>(width / 8 + 1) * 4;
    EXPECT_EQ(rgb32[yellow + 0], 0);
    EXPECT_EQ(rgb32[yellow + 1], 255);
    EXPECT_EQ(rgb32[yellow + 2], 255);

    std::vector<std::uint8_t> yuy2(vcam::FrameBufferSize(PixelFormat::Yuy2, width, height));
    std::vector<std::uint8_t> uyvy(yuy2.size());
    ASSERT_EQ(vcam::RenderFrame(PixelFormat::Yuy2, width, height, 0, yuy2.data(), yuy2.size()),
              yuy2.size());
    ASSERT_EQ(vcam::RenderFrame(PixelFormat::Uyvy, width, height, 0, uyvy.data(), uyvy.size()),
              uyvy.size());
    // Top row, white: studio-range luma 235, neutral chroma 128.
    EXPECT_EQ(yuy2[0], 235);
    EXPECT_EQ(yuy2[1], 128);
    EXPECT_EQ(uyvy[0], 128);
    EXPECT_EQ(uyvy[1], 235);
    // Blue (seventh bar): high U (Cb), low V (Cr).
    const std::size_t blue = static_cast<std::size_t>(width * 6 / 8 + 2) * 2;
    EXPECT_GT(yuy2[blue + 1], 200);
    EXPECT_LT(yuy2[blue + 3], 128);
    EXPECT_EQ(uyvy[blue + 0], yuy2[blue + 1]);
    EXPECT_EQ(uyvy[blue + 2], yuy2[blue + 3]);

    std::vector<std::uint8_t> small(10);
    EXPECT_EQ(vcam::RenderFrame(PixelFormat::Yuy2, width, height, 0, small.data(), small.size()),
              0u);
}

} // namespace
