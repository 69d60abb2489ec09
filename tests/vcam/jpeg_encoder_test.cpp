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
    // Markers in file order, with the opening 0xD8 first and 0xDA last. Repeated segments are
    // listed once for each occurrence, so four separate Huffman segments show as four entries of
    // 0xC4.
    std::vector<std::uint8_t> order;
    // Both stay 0 unless a baseline frame header (0xC0) is met, so a JPEG of another kind shows up
    // as a 0x0 picture.
    int width = 0, height = 0;
    bool cleanScan = false;
};

// Walks the header from segment to segment by the length fields, without looking at what the
// segments hold except for the size in 0xC0. Input that does not open with FF D8 gives a default
// Markers: no order, size 0x0, cleanScan false.
Markers ReadMarkers(const std::vector<std::uint8_t> &jpeg)
{
    Markers m;
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return m;
    // The start marker has no length field, so it is entered by hand and the walk begins behind
    // it.
    m.order.push_back(0xD8);
    std::size_t i = 2;
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
        std::uint8_t marker = jpeg[i + 1];
        std::size_t length = (static_cast<std::size_t>(jpeg[i + 2]) << 8) | jpeg[i + 3];
        m.order.push_back(marker);
        if (marker == 0xC0) {
            // Offsets from the 0xFF: two bytes of marker, two of length, one of sample precision,
            // then height before width, each with the high byte first. A height of 480 is stored
            // as 01 E0.
            m.height = (jpeg[i + 5] << 8) | jpeg[i + 6];
            m.width = (jpeg[i + 7] << 8) | jpeg[i + 8];
        }
        // The length counts its own two bytes but not the marker's two. The step is taken before
        // the check for 0xDA, so that i ends on the first byte of entropy-coded data and not on
        // the scan's header.
        i += 2 + length;
        if (marker == 0xDA)
            break;
    }
    bool clean = true;
    // Stops short of the last two bytes, because the closing FF D9 is itself an 0xFF without
    // stuffing. Restart markers within the scan count as unstuffed too, so cleanScan is only
    // meaningful for a stream that has none.
    for (; i + 2 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] != 0x00)
            clean = false;
    m.cleanScan = clean && jpeg[jpeg.size() - 2] == 0xFF && jpeg.back() == 0xD9;
    return m;
}

// Compares the transform with the plain double sum over all 64 samples for each coefficient. Slow,
// but it shares no shortcut with the code under test.
TEST(ForwardDct, MatchesTheDefinitionOfTheTransform)
{
    // The fixed seed gives the same blocks on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // The range of 8-bit samples after 128 has been subtracted from them.
    std::uniform_real_distribution<float> level(-128.0f, 127.0f);
    for (int trial = 0; trial < 20; ++trial) {
        float block[64], fast[64];
        for (float &v : block)
            v = level(random);
        // The reference is computed from block after this call, so the comparison relies on the
        // input being left unchanged.
        vcam::ForwardDct(block, fast);
        // u is the vertical frequency and picks the row of the output, v the horizontal one and
        // picks the column. An output that is transposed fails here.
        for (int u = 0; u < 8; ++u) {
            for (int v = 0; v < 8; ++v) {
                double sum = 0;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        sum += block[y * 8 + x] * std::cos((2 * y + 1) * u * M_PI / 16) *
                               std::cos((2 * x + 1) * v * M_PI / 16);
                // The scale makes the first coefficient eight times the block's mean: with every
                // sample at 100 the sum is 6400, and 0.25 * 0.5 * 6400 = 800.
                double cu = u == 0 ? M_SQRT1_2 : 1.0, cv = v == 0 ? M_SQRT1_2 : 1.0;
                double reference = 0.25 * cu * cv * sum;
                EXPECT_NEAR(fast[u * 8 + v], reference, 0.05) << "(" << u << "," << v << ")";
            }
        }
    }
}

TEST(JpegEncoder, WritesABaselineJfifFileOfAnySize)
{
    // 1x1 and 17x9 are not whole numbers of 8x8 blocks, so the encoder must fill out blocks that
    // reach past the picture's edge, while the size in the header must remain the true one.
    const std::pair<int, int> sizes[] = {{1, 1}, {17, 9}, {640, 480}, {1280, 720}, {1920, 1080}};
    for (const auto &[width, height] : sizes) {
        std::vector<std::uint8_t> rgb = vcam::RenderRgb24(width, height, 5);
        std::vector<std::uint8_t> jpeg = vcam::EncodeJpeg(rgb.data(), width, height, 85);
        Markers m = ReadMarkers(jpeg);
        // Start, JFIF header, quantisation tables, baseline frame header, four Huffman tables,
        // scan. The comparison is exact: merging the Huffman tables into one segment or reordering
        // the segments fails the test even if the file still decodes.
        const std::vector<std::uint8_t> expected = {0xD8, 0xE0, 0xDB, 0xC0, 0xC4,
                                                    0xC4, 0xC4, 0xC4, 0xDA};
        EXPECT_EQ(m.order, expected) << width << "x" << height;
        EXPECT_EQ(m.width, width);
        EXPECT_EQ(m.height, height);
        EXPECT_TRUE(m.cleanScan) << width << "x" << height;
        // Headers and tables do not shrink with the picture, so the limit has a fixed 1024 bytes
        // on top for the smallest sizes.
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
        // The reference is these very pixels, before compression, so the JPEG and the PPM must
        // come from the same buffer.
        std::vector<std::uint8_t> rgb = vcam::RenderRgb24(width, height, 12345);
        std::vector<std::uint8_t> jpeg = vcam::EncodeJpeg(rgb.data(), width, height, 90);
        const std::wstring base =
            L"pattern_" + std::to_wstring(width) + L"x" + std::to_wstring(height);
        ASSERT_TRUE(WriteFileBytes(TestOutputPath(base + L".jpg"), jpeg.data(), jpeg.size()));
        // The JPEG has been written by now, so the 16x8 picture still reaches the decoder; only
        // its reference is left out.
        if (width < 64)
            continue;
        // A binary PPM is this text followed at once by the pixels as R, G, B from the top row
        // down, without padding. For 333x197 that is 15 bytes of header and 333 * 197 * 3 = 196803
        // bytes of pixels.
        std::string header =
            "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        std::vector<std::uint8_t> ppm(header.begin(), header.end());
        ppm.insert(ppm.end(), rgb.begin(), rgb.end());
        ASSERT_TRUE(WriteFileBytes(TestOutputPath(base + L".ref.ppm"), ppm.data(), ppm.size()));
    }
}

TEST(RenderFrame, AnMjpgFrameIsAJpegThatFitsOrNothing)
{
    // For MJPG the buffer size is an upper bound: the frame takes less, and RenderFrame returns
    // how much it used.
    std::vector<std::uint8_t> buffer(vcam::FrameBufferSize(PixelFormat::Mjpg, 640, 480));
    std::size_t size =
        vcam::RenderFrame(PixelFormat::Mjpg, 640, 480, 3, buffer.data(), buffer.size());
    ASSERT_GT(size, 0u);
    buffer.resize(size);
    EXPECT_EQ(ReadMarkers(buffer).width, 640);
    // 64 bytes cannot hold even the tables. The result must be 0 and not a truncated frame.
    std::vector<std::uint8_t> tiny(64);
    EXPECT_EQ(vcam::RenderFrame(PixelFormat::Mjpg, 640, 480, 3, tiny.data(), tiny.size()), 0u);
}

// The example Huffman tables of the JPEG standard (its Annex K) as DHT segments would carry them:
// class and id, the 16 code counts, the values. A decoder of motion JPEG uses these for a frame
// that comes without tables.
std::vector<std::vector<std::uint8_t>> ExampleHuffmanTables()
{
    std::vector<std::uint8_t> dcLuma = {0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> dcChroma = {0x01, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
    // The counts of each DC table add up to 12, so exactly twelve values, 0 to 11, must follow
    // them.
    for (std::uint8_t v = 0; v < 12; ++v) {
        dcLuma.push_back(v);
        dcChroma.push_back(v);
    }
    std::vector<std::uint8_t> acLuma = {
        0x10, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d,
        0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
        0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
        0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
        0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
        0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
        0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
        0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
        0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
        0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
        0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
        0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
    std::vector<std::uint8_t> acChroma = {
        0x11, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77,
        0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
        0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
        0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
        0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
        0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
        0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
        0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
        0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
        0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
        0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
        0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
    // The order is part of the expectation: the tables are compared with the segments as they come
    // in the file, luma DC and AC before chroma DC and AC.
    return {dcLuma, acLuma, dcChroma, acChroma};
}

// A JPEG split at its DHT segments: the bytes without them, and each segment's contents.
struct HuffmanSplit {
    std::vector<std::uint8_t> rest;
    std::vector<std::vector<std::uint8_t>> tables;
};

// Walks the segments as ReadMarkers does, but stops in front of the scan's header instead of
// behind it. The input must have at least the two bytes of the start marker, which are copied
// without a check.
HuffmanSplit SplitHuffmanTables(const std::vector<std::uint8_t> &jpeg)
{
    HuffmanSplit split;
    std::size_t i = 2;
    split.rest.assign(jpeg.begin(), jpeg.begin() + 2);
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] != 0xDA) {
        const std::size_t length = (static_cast<std::size_t>(jpeg[i + 2]) << 8) | jpeg[i + 3];
        const auto segment = jpeg.begin() + static_cast<std::ptrdiff_t>(i);
        const auto end = segment + static_cast<std::ptrdiff_t>(2 + length);
        // Skipping four bytes drops the marker and the length, which leaves the layout of
        // ExampleHuffmanTables. A DC segment has a length of 2 + 1 + 16 + 12 = 31 and yields 29
        // bytes.
        if (jpeg[i + 1] == 0xC4)
            split.tables.emplace_back(segment + 4, end);
        else
            split.rest.insert(split.rest.end(), segment, end);
        i += 2 + length;
    }
    // The scan's header and data go over in one piece, so nothing in the compressed data can be
    // taken for a table.
    split.rest.insert(split.rest.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(i), jpeg.end());
    return split;
}

// A camera that leaves the tables out sends the same frame less its DHT segments, and the tables
// it leaves out are the standard's examples: a decoder that supplies those decodes the frame as
// the one with tables.
TEST(RenderFrame, AnMjpgFrameWithoutHuffmanTablesIsTheSameFrameLessTheExampleTables)
{
    const std::pair<int, int> sizes[] = {{640, 480}, {1280, 720}};
    for (const auto &[width, height] : sizes) {
        for (std::uint64_t frame : {0ull, 17ull}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " frame " +
                         std::to_string(frame));
            std::vector<std::uint8_t> with(vcam::FrameBufferSize(PixelFormat::Mjpg, width, height));
            std::vector<std::uint8_t> without(with.size());
            vcam::FrameStyle style;
            style.camera = 0x5A3C;
            // The buffer's full size is passed to RenderFrame before resize cuts the vector to the
            // size returned. The bytes past the frame must go, or the comparison below would
            // include them.
            with.resize(vcam::RenderFrame(PixelFormat::Mjpg, width, height, frame, with.data(),
                                          with.size(), style));
            // The same style object is used again, so camera and all other settings match and the
            // tables are the only difference between the two frames.
            style.huffmanTables = false;
            without.resize(vcam::RenderFrame(PixelFormat::Mjpg, width, height, frame,
                                             without.data(), without.size(), style));
            ASSERT_GT(without.size(), 0u);
            // No 0xC4 at all, and a restart interval (0xDD) that the files from EncodeJpeg above
            // do not have. As the rest of the frame with tables must equal this one, that frame
            // has to carry the 0xDD as well.
            const std::vector<std::uint8_t> expected = {0xD8, 0xE0, 0xDB, 0xC0, 0xDD, 0xDA};
            EXPECT_EQ(ReadMarkers(without).order, expected);
            const HuffmanSplit split = SplitHuffmanTables(with);
            EXPECT_EQ(split.tables, ExampleHuffmanTables());
            EXPECT_TRUE(split.rest == without) << "the frames differ beyond their tables";
            // Checks the splitter itself: a frame without tables must come back whole, so a match
            // above cannot be due to bytes the splitter lost.
            EXPECT_TRUE(SplitHuffmanTables(without).rest == without);
        }
    }
    // For the system's decoder, which supplies the example tables to a frame without any.
    std::vector<std::uint8_t> frame(vcam::FrameBufferSize(PixelFormat::Mjpg, 640, 480));
    // A fresh style, with camera at its default, because the reference below is rendered by
    // RenderRgb24 without any style. The frame number, 3, must be the same in both.
    vcam::FrameStyle style;
    style.huffmanTables = false;
    frame.resize(vcam::RenderFrame(PixelFormat::Mjpg, 640, 480, 3, frame.data(), frame.size(),
                                   style));
    ASSERT_TRUE(WriteFileBytes(TestOutputPath(L"mjpg_without_huffman_tables.jpg"), frame.data(),
                               frame.size()));
    std::vector<std::uint8_t> rgb = vcam::RenderRgb24(640, 480, 3);
    const std::string header = "P6\n640 480\n255\n";
    std::vector<std::uint8_t> ppm(header.begin(), header.end());
    ppm.insert(ppm.end(), rgb.begin(), rgb.end());
    ASSERT_TRUE(WriteFileBytes(TestOutputPath(L"mjpg_without_huffman_tables.ref.ppm"), ppm.data(),
                               ppm.size()));
}

// ---- the pattern ----

TEST(Pattern, TheBottomCellsCarryTheFrameNumber)
{
    // Sixteen cells across 320 pixels are 20 pixels each; the samples are taken two pixels inside
    // a cell, at x = 2, 22 and so on to 302.
    const int width = 320, height = 240;
    // All values fit the 16 cells. 1 and 0xA5C3 read differently from right to left, so they also
    // catch a reversed bit order.
    for (std::uint64_t frame : {0ull, 1ull, 0x8001ull, 0xA5C3ull}) {
        std::uint64_t read = 0;
        for (int cell = 0; cell < 16; ++cell) {
            vcam::PatternColour c =
                vcam::PatternPixel(cell * width / 16 + 2, height - 2, width, height, frame);
            // The leftmost cell is the highest bit. For frame 1 the first fifteen cells read dark
            // and the last one light, which gives 1.
            read = (read << 1) | (c.r > 128 ? 1 : 0);
        }
        EXPECT_EQ(read, frame);
    }
}

TEST(Pattern, TheBoxMovesASixtiethOfTheWidthEachFrame)
{
    const int width = 600, height = 480;
    // Finds the box as the first pixel in its row that differs from the colour bar expected there.
    // Without such a pixel the result is -1; if that happens for both frames, the difference is 0
    // and the checks fail.
    auto boxLeft = [&](std::uint64_t frame) {
        const int row = height / 3; // the box's middle row
        for (int x = 0; x < width; ++x) {
            vcam::PatternColour c = vcam::PatternPixel(x, row, width, height, frame);
            // Each bar is 600 / 8 = 75 pixels wide: x = 74 is still in bar 0, x = 75 in bar 1.
            vcam::PatternColour bar = vcam::BarColour(x * 8 / width);
            if (c.r != bar.r || c.g != bar.g || c.b != bar.b)
                return x;
        }
        return -1;
    };
    // A sixtieth of 600 is 10 pixels, so three frames make 30.
    EXPECT_EQ(boxLeft(3) - boxLeft(0), 30);
    EXPECT_EQ(boxLeft(10) - boxLeft(9), 10);
}

TEST(RenderFrame, RawFormatsLayTheirBytesOutAsTheirFourccSays)
{
    const int width = 64, height = 48;
    std::vector<std::uint8_t> rgb32(vcam::FrameBufferSize(PixelFormat::Rgb32, width, height));
    // A raw format fills its buffer exactly, unlike MJPG, so the size returned must equal the size
    // passed.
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
    // The YUV formats run from the top down, so index 0 is the top row here, where in RGB32 it was
    // the bottom one.
    EXPECT_EQ(yuy2[1], 128);
    EXPECT_EQ(uyvy[0], 128);
    EXPECT_EQ(uyvy[1], 235);
    // Blue (seventh bar): high U (Cb), low V (Cr).
    const std::size_t blue = static_cast<std::size_t>(width * 6 / 8 + 2) * 2;
    EXPECT_GT(yuy2[blue + 1], 200);
    EXPECT_LT(yuy2[blue + 3], 128);
    // Both formats hold the same samples, YUY2 as Y U Y V and UYVY as U Y V Y, so the chroma only
    // moves by one byte.
    EXPECT_EQ(uyvy[blue + 0], yuy2[blue + 1]);
    EXPECT_EQ(uyvy[blue + 2], yuy2[blue + 3]);

    // The frame needs 64 * 48 * 2 = 6144 bytes. Raw formats keep the same rule as MJPG: a buffer
    // too small gives 0, not part of a frame.
    std::vector<std::uint8_t> small(10);
    EXPECT_EQ(vcam::RenderFrame(PixelFormat::Yuy2, width, height, 0, small.data(), small.size()),
              0u);
}

} // namespace
