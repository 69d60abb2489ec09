// Packed 4:2:2 stills to bitmaps: the colours of the studio range, the row order, the padding.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "still_image.h"

namespace {

// The first three bytes go in, the last three are expected back, in the order blue, green, red in
// which a bitmap stores them.
struct Pixel {
    uint8_t y, u, v;
    uint8_t b, g, r;
};

class Conversion : public testing::TestWithParam<Pixel> {};

TEST_P(Conversion, GivesTheColour)
{
    const Pixel &p = GetParam();
    // One 2 x 1 picture, both pixels alike, in each layout.
    const uint8_t yuy2[4] = {p.y, p.u, p.y, p.v};
    const uint8_t uyvy[4] = {p.u, p.y, p.v, p.y};
    for (const auto &[data, layout] :
         {std::pair{yuy2, cli::PackedYuv::Yuy2}, std::pair{uyvy, cli::PackedYuv::Uyvy}}) {
        // The arguments after the data are its size in bytes, the width and the height: 2 x 1
        // pixels of two bytes make 4.
        const std::vector<uint8_t> file = cli::PackedYuvToBitmap(data, 4, 2, 1, layout);
        ASSERT_EQ(file.size(), 54u + 8u); // 6 bytes of pixels padded to 8
        const uint8_t *pixels = file.data() + 54;
        for (int x = 0; x < 2; ++x) {
            // A difference of 1 is allowed for rounding.
            EXPECT_NEAR(pixels[3 * x + 0], p.b, 1);
            EXPECT_NEAR(pixels[3 * x + 1], p.g, 1);
            EXPECT_NEAR(pixels[3 * x + 2], p.r, 1);
        }
    }
}

// Red by the usual BT.601 formula: 1.164 * (81 - 16) = 75.7, plus 1.596 * (240 - 128) = 178.8,
// gives 254.4, within 1 of 255.
INSTANTIATE_TEST_SUITE_P(StudioRange, Conversion,
                         testing::Values(Pixel{16, 128, 128, 0, 0, 0},
                                         Pixel{235, 128, 128, 255, 255, 255},
                                         Pixel{81, 90, 240, 0, 0, 255},   // red
                                         Pixel{145, 54, 34, 0, 255, 0},   // green
                                         Pixel{41, 240, 110, 255, 0, 0},  // blue
                                         Pixel{0, 128, 128, 0, 0, 0},     // below black: clamped
                                         Pixel{255, 128, 128, 255, 255, 255}));

TEST(Bitmap, HeadersDescribeABottomUpPicture)
{
    // 2 x 2: the top row black, the bottom row white.
    const uint8_t data[8] = {16, 128, 16, 128, 235, 128, 235, 128};
    const std::vector<uint8_t> file = cli::PackedYuvToBitmap(data, 8, 2, 2, cli::PackedYuv::Yuy2);
    // Each row has 2 * 3 = 6 bytes, padded to 8, so two rows take 16 after the headers of 14 + 40
    // bytes.
    ASSERT_EQ(file.size(), 54u + 16u);
    BITMAPFILEHEADER header;
    BITMAPINFOHEADER info;
    // Copied out, because the second header starts at byte 14, which is not aligned for its type.
    std::memcpy(&header, file.data(), sizeof(header));
    std::memcpy(&info, file.data() + sizeof(header), sizeof(info));
    EXPECT_EQ(header.bfType, 0x4D42);
    EXPECT_EQ(header.bfSize, file.size());
    EXPECT_EQ(header.bfOffBits, 54u);
    EXPECT_EQ(info.biWidth, 2);
    // A positive height is what marks the rows as running from the bottom up.
    EXPECT_EQ(info.biHeight, 2);
    EXPECT_EQ(info.biBitCount, 24);
    EXPECT_EQ(file[54], 255) << "the file's first row is the picture's bottom row";
    EXPECT_EQ(file[54 + 8], 0);
}

TEST(Bitmap, AStillOfTheWrongSizeGivesNoFile)
{
    const uint8_t data[8] = {};
    // 2 x 2 pixels need 8 bytes, not 6. The next case fails on its width, since two neighbouring
    // pixels share one U and one V.
    EXPECT_TRUE(cli::PackedYuvToBitmap(data, 6, 2, 2, cli::PackedYuv::Yuy2).empty());
    EXPECT_TRUE(cli::PackedYuvToBitmap(data, 8, 3, 1, cli::PackedYuv::Yuy2).empty()); // odd width
    EXPECT_TRUE(cli::PackedYuvToBitmap(data, 0, 0, 0, cli::PackedYuv::Uyvy).empty());
}

} // namespace
