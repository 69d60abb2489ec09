/*
 * Builds, copies and matches DirectShow media types for a list of camera formats. MakeMediaType
 * turns a format entry into a full type, and MatchMediaType goes the other way, from a type to an
 * entry's index and a frame interval; both rely on the same subtype, compression and bit-count
 * mappings, so what one builds the other recognises. MediaType and TaskMediaTypePtr own the format
 * block and the pUnk reference, with format blocks in COM task memory so that they can be handed
 * across interfaces.
 */
#include "media_types.h"

#include <uuids.h>

#include <algorithm>
#include <cstring>

namespace vcam {

namespace {

const GUID &Subtype(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Rgb32:
        return MEDIASUBTYPE_RGB32;
    case PixelFormat::Yuy2:
        return MEDIASUBTYPE_YUY2;
    case PixelFormat::Uyvy:
        return MEDIASUBTYPE_UYVY;
    case PixelFormat::Mjpg:
        return MEDIASUBTYPE_MJPG;
    }
    return GUID_NULL;
}

DWORD Compression(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Rgb32:
        return BI_RGB;
    case PixelFormat::Yuy2:
        return MAKEFOURCC('Y', 'U', 'Y', '2');
    case PixelFormat::Uyvy:
        return MAKEFOURCC('U', 'Y', 'V', 'Y');
    case PixelFormat::Mjpg:
        return MAKEFOURCC('M', 'J', 'P', 'G');
    }
    return 0;
}

WORD BitCount(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Rgb32:
        return 32;
    case PixelFormat::Yuy2:
    case PixelFormat::Uyvy:
        return 16;
    case PixelFormat::Mjpg:
        return 24;
    }
    return 0;
}

// Intervals are in units of 100 ns, 10000000 to the second, and must not be zero. A sample of
// 614400 bytes at interval 333333 gives 147456147. Multiplying before dividing keeps the
// precision.
LONGLONG BitsPerSecond(const FormatEntry &entry, LONGLONG interval)
{
    return static_cast<LONGLONG>(SampleBytes(entry)) * 8 * 10000000 / interval;
}

} // namespace

MediaType::MediaType(const AM_MEDIA_TYPE &source)
{
    type_ = source;
    // The struct copy also copied the source's pointer; it is cleared at once so that a failed
    // allocation leaves an empty block rather than a shared one.
    type_.pbFormat = nullptr;
    type_.cbFormat = 0;
    if (source.cbFormat != 0 && source.pbFormat != nullptr) {
        type_.pbFormat = static_cast<BYTE *>(CoTaskMemAlloc(source.cbFormat));
        if (type_.pbFormat != nullptr) {
            std::memcpy(type_.pbFormat, source.pbFormat, source.cbFormat);
            type_.cbFormat = source.cbFormat;
        }
    }
    // The copied pUnk is a second reference, which Clear releases.
    if (type_.pUnk != nullptr)
        type_.pUnk->AddRef();
}

MediaType &MediaType::operator=(const MediaType &other)
{
    if (this != &other) {
        // The copy is made before the old contents are freed. Its fields are then taken over, and
        // blanking it keeps its destructor from freeing them again.
        MediaType copy(other);
        Clear();
        type_ = copy.type_;
        copy.type_ = AM_MEDIA_TYPE{};
    }
    return *this;
}

// Leaves an empty type behind, so calling it again does no harm; CoTaskMemFree accepts null.
void MediaType::Clear()
{
    CoTaskMemFree(type_.pbFormat);
    if (type_.pUnk != nullptr)
        type_.pUnk->Release();
    type_ = AM_MEDIA_TYPE{};
}

HRESULT MediaType::CopyTo(AM_MEDIA_TYPE *target) const
{
    // The target's old contents are overwritten without being freed, so it must not own anything.
    // On failure it is left untouched.
    if (target == nullptr)
        return E_POINTER;
    MediaType copy(type_);
    // The copying constructor cannot report a failed allocation; a missing block where the source
    // has one reveals it.
    if (type_.cbFormat != 0 && copy.type_.pbFormat == nullptr)
        return E_OUTOFMEMORY;
    *target = copy.type_;
    // The target owns the block and the reference now, so the copy must forget them before its
    // destructor runs.
    copy.type_ = AM_MEDIA_TYPE{};
    return S_OK;
}

AM_MEDIA_TYPE *MediaType::NewTaskCopy() const
{
    auto *type = static_cast<AM_MEDIA_TYPE *>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (type == nullptr)
        return nullptr;
    if (FAILED(CopyTo(type))) {
        // A failed CopyTo has stored nothing in the struct, so only the struct itself is freed.
        CoTaskMemFree(type);
        return nullptr;
    }
    return type;
}

void TaskMediaTypePtr::Reset()
{
    if (type_ == nullptr)
        return;
    // The members go first, since they are reached through the struct that is freed last.
    CoTaskMemFree(type_->pbFormat);
    if (type_->pUnk != nullptr)
        type_->pUnk->Release();
    CoTaskMemFree(type_);
    type_ = nullptr;
}

std::size_t SampleBytes(const FormatEntry &entry)
{
    return FrameBufferSize(entry.format, entry.width, entry.height);
}

MediaType MakeMediaType(const FormatEntry &entry, LONGLONG interval)
{
    BITMAPINFOHEADER bmi{};
    bmi.biSize = sizeof(BITMAPINFOHEADER);
    bmi.biWidth = entry.width;
    // Bottom-up for RGB, as capture drivers give a DIB; the YUV formats have no orientation.
    bmi.biHeight = entry.height;
    bmi.biPlanes = 1;
    bmi.biBitCount = BitCount(entry.format);
    bmi.biCompression = Compression(entry.format);
    bmi.biSizeImage = static_cast<DWORD>(SampleBytes(entry));

    VIDEOINFOHEADER info{};
    VIDEOINFOHEADER2 info2{};
    // Both header versions are filled, and entry.videoInfo2 later picks the one that is used.
    info.AvgTimePerFrame = info2.AvgTimePerFrame = interval;
    info.dwBitRate = info2.dwBitRate = static_cast<DWORD>(BitsPerSecond(entry, interval));
    info.bmiHeader = info2.bmiHeader = bmi;
    // Square pixels: the picture's own aspect ratio.
    info2.dwPictAspectRatioX = static_cast<DWORD>(entry.width);
    info2.dwPictAspectRatioY = static_cast<DWORD>(entry.height);

    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Video;
    type.subtype = Subtype(entry.format);
    // Compressed MJPG frames differ in length from picture to picture.
    type.bFixedSizeSamples = entry.format == PixelFormat::Mjpg ? FALSE : TRUE;
    type.bTemporalCompression = FALSE;
    type.lSampleSize = static_cast<ULONG>(SampleBytes(entry));
    if (entry.videoInfo2) {
        type.formattype = FORMAT_VideoInfo2;
        type.cbFormat = sizeof(info2);
        type.pbFormat = reinterpret_cast<BYTE *>(&info2);
    } else {
        type.formattype = FORMAT_VideoInfo;
        type.cbFormat = sizeof(info);
        type.pbFormat = reinterpret_cast<BYTE *>(&info);
    }
    return MediaType(type); // copies the format block into task memory
}

namespace {

// The bitmap header and frame interval of a FORMAT_VideoInfo or FORMAT_VideoInfo2 block.
struct VideoFields {
    // Points into the media type's own format block, so it is valid only as long as that block.
    const BITMAPINFOHEADER *bmi = nullptr;
    LONGLONG interval = 0;
    bool videoInfo2 = false;
};

std::optional<VideoFields> FieldsOf(const AM_MEDIA_TYPE &type)
{
    if (type.majortype != MEDIATYPE_Video || type.pbFormat == nullptr)
        return std::nullopt;
    // The length is checked before the cast, so a block too short for its declared format type is
    // never read.
    if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto *info = reinterpret_cast<const VIDEOINFOHEADER *>(type.pbFormat);
        return VideoFields{&info->bmiHeader, info->AvgTimePerFrame, false};
    }
    if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        const auto *info = reinterpret_cast<const VIDEOINFOHEADER2 *>(type.pbFormat);
        return VideoFields{&info->bmiHeader, info->AvgTimePerFrame, true};
    }
    return std::nullopt;
}

} // namespace

std::optional<FormatChoice> MatchMediaType(const std::vector<FormatEntry> &formats,
                                           const AM_MEDIA_TYPE &type)
{
    const std::optional<VideoFields> fields = FieldsOf(type);
    if (!fields)
        return std::nullopt;
    const BITMAPINFOHEADER &bmi = *fields->bmi;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const FormatEntry &entry = formats[i];
        // Every field must agree, including the sign of the height: a biHeight of -480 does not
        // match an entry of 480.
        if (entry.videoInfo2 != fields->videoInfo2 || type.subtype != Subtype(entry.format) ||
            bmi.biCompression != Compression(entry.format) || bmi.biWidth != entry.width ||
            bmi.biHeight != entry.height || bmi.biBitCount != BitCount(entry.format))
            continue;
        // The interval list must not be empty, as the results are dereferenced directly.
        const LONGLONG fastest = *std::min_element(entry.intervals.begin(), entry.intervals.end());
        const LONGLONG slowest = *std::max_element(entry.intervals.begin(), entry.intervals.end());
        LONGLONG asked = fields->interval;
        if (asked == 0)
            return FormatChoice{i, entry.intervals.front()};
        // The first entry with a matching format decides; an interval outside its range ends the
        // search instead of moving on to later entries.
        if (asked < fastest || asked > slowest)
            return std::nullopt;
        // A rate between two of the list runs at the nearest one the camera has.
        LONGLONG nearest = entry.intervals.front();
        // With 333333 and 666666 in the list, 400000 becomes 333333. On a tie the earlier entry
        // stays.
        for (LONGLONG interval : entry.intervals)
            if (std::llabs(interval - asked) < std::llabs(nearest - asked))
                nearest = interval;
        return FormatChoice{i, nearest};
    }
    return std::nullopt;
}

// GUID_NULL in the proposal stands for any value. Only the three GUIDs are compared, not the
// contents of the format block.
bool FitsPartialType(const AM_MEDIA_TYPE *proposed, const AM_MEDIA_TYPE &candidate)
{
    if (proposed == nullptr)
        return true;
    if (proposed->majortype != GUID_NULL && proposed->majortype != candidate.majortype)
        return false;
    if (proposed->subtype != GUID_NULL && proposed->subtype != candidate.subtype)
        return false;
    if (proposed->formattype != GUID_NULL && proposed->formattype != candidate.formattype)
        return false;
    return true;
}

void FillStreamCaps(const FormatEntry &entry, VIDEO_STREAM_CONFIG_CAPS *caps)
{
    *caps = VIDEO_STREAM_CONFIG_CAPS{};
    const LONGLONG fastest = *std::min_element(entry.intervals.begin(), entry.intervals.end());
    const LONGLONG slowest = *std::max_element(entry.intervals.begin(), entry.intervals.end());
    // The same size serves as minimum and maximum throughout, so the capability offers neither
    // cropping nor scaling.
    SIZE size = {entry.width, entry.height};
    caps->guid = entry.videoInfo2 ? FORMAT_VideoInfo2 : FORMAT_VideoInfo;
    caps->VideoStandard = 0;
    caps->InputSize = size;
    caps->MinCroppingSize = size;
    caps->MaxCroppingSize = size;
    caps->CropGranularityX = 1;
    caps->CropGranularityY = 1;
    caps->CropAlignX = 1;
    caps->CropAlignY = 1;
    caps->MinOutputSize = size;
    caps->MaxOutputSize = size;
    caps->OutputGranularityX = 0;
    caps->OutputGranularityY = 0;
    caps->MinFrameInterval = fastest;
    caps->MaxFrameInterval = slowest;
    // The longest interval gives the lowest bit rate, so slowest and fastest swap sides here.
    caps->MinBitsPerSecond = static_cast<LONG>(BitsPerSecond(entry, slowest));
    caps->MaxBitsPerSecond = static_cast<LONG>(BitsPerSecond(entry, fastest));
}

} // namespace vcam
