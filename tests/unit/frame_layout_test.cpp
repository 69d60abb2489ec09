// How a connected frames branch's media type is read for the copy off the streaming thread: the
// host's format code, the size, the stride of a top-down frame, and whether the rows come turned.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>
#include <dvdmedia.h>

#include <vector>

#include "frame_sink.h"

namespace {

// One media type to build and the layout it must give. An expected layout left as {} has format 0,
// which stands for a type that is refused.
struct TypeCase {
    const char *name;
    GUID subtype;
    GUID formattype;
    LONG width, height;
    size_t cbFormat; // 0: the format type's own size
    FrameLayout expected;
};

// A media type whose format block is a VIDEOINFOHEADER or VIDEOINFOHEADER2 of that size.
std::vector<BYTE> FormatBlock(const TypeCase &c, AM_MEDIA_TYPE &type)
{
    // Any other format type, FORMAT_WaveFormatEx included, gets a VIDEOINFOHEADER block, so that
    // row is refused for its format type and not for a malformed block.
    const bool two = IsEqualGUID(c.formattype, FORMAT_VideoInfo2);
    std::vector<BYTE> block(two ? sizeof(VIDEOINFOHEADER2) : sizeof(VIDEOINFOHEADER), 0);
    // The bitmap header sits at a different offset in the two structures, so each needs its own
    // cast.
    BITMAPINFOHEADER *bitmap =
        two ? &reinterpret_cast<VIDEOINFOHEADER2 *>(block.data())->bmiHeader
            : &reinterpret_cast<VIDEOINFOHEADER *>(block.data())->bmiHeader;
    bitmap->biSize = sizeof(BITMAPINFOHEADER);
    bitmap->biWidth = c.width;
    bitmap->biHeight = c.height;
    // The caller passes an uninitialised structure; this clears the fields not set below.
    type = {};
    type.majortype = MEDIATYPE_Video;
    type.subtype = c.subtype;
    type.formattype = c.formattype;
    // A given cbFormat changes only the size that is stated; the block keeps its full length.
    type.cbFormat = static_cast<ULONG>(c.cbFormat != 0 ? c.cbFormat : block.size());
    // Points into the vector's storage, which stays valid when the vector is returned. The caller
    // must keep that vector for as long as it uses the type.
    type.pbFormat = block.data();
    return block;
}

} // namespace

// Strides are bytes per row: 640 YUY2 pixels take 640 * 2 = 1280, and 641 RGB24 pixels take 1923,
// padded to 1924. MJPG is compressed and has stride 0. Only RGB rows with a positive height count
// as bottom-up, and a negative height comes out positive.
TEST(FrameLayout, ConnectedTypesGiveTheHostsFormatSizeStrideAndRowOrder)
{
    const TypeCase cases[] = {
        {"MJPG", MEDIASUBTYPE_MJPG, FORMAT_VideoInfo, 1920, 1080, 0,
         {UVCCAM_FRAME_MJPG, 1920, 1080, 0, false}},
        {"YUY2, top-down whatever the sign", MEDIASUBTYPE_YUY2, FORMAT_VideoInfo, 640, 480, 0,
         {UVCCAM_FRAME_YUY2, 640, 480, 1280, false}},
        {"UYVY in a VIDEOINFOHEADER2", MEDIASUBTYPE_UYVY, FORMAT_VideoInfo2, 320, 240, 0,
         {UVCCAM_FRAME_UYVY, 320, 240, 640, false}},
        {"RGB32, bottom-up", MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, 640, 480, 0,
         {UVCCAM_FRAME_RGB32, 640, 480, 2560, true}},
        {"RGB32, top-down", MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, 640, -480, 0,
         {UVCCAM_FRAME_RGB32, 640, 480, 2560, false}},
        {"RGB24 rows padded to four bytes", MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, 641, 3, 0,
         {UVCCAM_FRAME_RGB24, 641, 3, 1924, true}},
        {"a subtype the host has no code for", MEDIASUBTYPE_NV12, FORMAT_VideoInfo, 640, 480, 0,
         {}},
        {"no video format block", MEDIASUBTYPE_YUY2, FORMAT_WaveFormatEx, 640, 480, 0, {}},
        {"a format block cut short", MEDIASUBTYPE_YUY2, FORMAT_VideoInfo, 640, 480, 40, {}},
    };
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(c.name);
        AM_MEDIA_TYPE type;
        const std::vector<BYTE> block = FormatBlock(c, type);
        const FrameLayout layout = LayoutOf(type);
        EXPECT_EQ(layout.format, c.expected.format);
        // For a refused type, format 0 is the whole answer; the other fields are not checked.
        if (c.expected.format == 0)
            continue;
        EXPECT_EQ(layout.width, c.expected.width);
        EXPECT_EQ(layout.height, c.expected.height);
        EXPECT_EQ(layout.stride, c.expected.stride);
        EXPECT_EQ(layout.bottomUp, c.expected.bottomUp);
    }
}
