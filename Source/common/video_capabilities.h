// A pin's stream capabilities as the library reads them: VIDEO_STREAM_CONFIG_CAPS records of 128
// bytes, each with its media type, and the VIDEOINFOHEADER of FORMAT_VideoInfo media types.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <amvideo.h>

#include <functional>

constexpr int kStreamCapsSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
static_assert(kStreamCapsSize == 128, "capability entries are read as 128-byte records");

// The VIDEOINFOHEADER of a FORMAT_VideoInfo media type, or null for any other format type and
// for a format block too small to hold one.
VIDEOINFOHEADER *VideoInfoOf(const AM_MEDIA_TYPE &type);

// GetNumberOfCapabilities: its result, and the count and entry size (both 0 when it failed). A
// count of no configuration at all answers E_POINTER.
struct CapabilityCount {
    HRESULT result = E_POINTER;
    int count = 0;
    int size = 0;
};
CapabilityCount CountCapabilities(IAMStreamConfig *config);

// One capability that GetStreamCaps read. type is the walk's own copy, which the visit may change
// and hand on (SetFormat); it is freed after the visit. type may be null when the pin answered
// success without one; info is VideoInfoOf(type), null when it has none.
struct VideoCapability {
    int index;
    AM_MEDIA_TYPE *type;
    VIDEOINFOHEADER *info;
};

// Visits the capabilities 0 to count - 1 whose GetStreamCaps succeeds, in index order, until
// visit returns false. Visits nothing and answers false when the entries are not 128 bytes.
bool ForEachVideoCapability(IAMStreamConfig *config, const CapabilityCount &capabilities,
                            const std::function<bool(const VideoCapability &)> &visit);
