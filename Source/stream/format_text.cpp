#include "format_text.h"


#include <array>
#include <cstring>

namespace {

constexpr LONGLONG kUnitsPerSecond = 10000000; // frame intervals count 100 ns units
constexpr size_t kFormatTextBytes = 5;         // four letters and the NUL

// The order in which texts are matched when the host names a format. The subtypes are distinct,
// so a lookup by subtype finds the same row whatever the order.
const std::array<SubtypeText, 3> kSubtypeTexts = {{
    {&MEDIASUBTYPE_MJPG, "MJPG", L"MEDIASUBTYPE_MJPG \r\n"},
    {&MEDIASUBTYPE_YUY2, "YUY2", L"MEDIASUBTYPE_YUY2 \r\n"},
    {&MEDIASUBTYPE_UYVY, "UYVY", L"MEDIASUB_UYVY \r\n"},
}};

} // namespace

const GUID *SubtypeForText(const char *text)
{
    // Bounded: the host's field need not hold a NUL within its eight bytes.
    for (const auto &row : kSubtypeTexts)
        if (std::strncmp(text, row.text, kFormatTextBytes) == 0)
            return row.subtype;
    return nullptr;
}

const SubtypeText *TextForSubtype(const GUID &subtype)
{
    for (const auto &row : kSubtypeTexts)
        if (IsEqualGUID(subtype, *row.subtype))
            return &row;
    return nullptr;
}

void WriteFormatText(ImageProperty &record, const char *text)
{
    std::memcpy(record.format, text, kFormatTextBytes);
}

int32_t FrameRateFromInterval(LONGLONG interval)
{
    if (interval == 0)
        return 0;
    return static_cast<int32_t>(kUnitsPerSecond / interval);
}

std::optional<REFERENCE_TIME> IntervalFromFrameRate(int32_t frameRate)
{
    if (frameRate == 0)
        return std::nullopt;
    return static_cast<REFERENCE_TIME>(static_cast<int32_t>(kUnitsPerSecond) / frameRate);
}

void FillImageProperty(ImageProperty &record, const AM_MEDIA_TYPE &type,
                       const VIDEOINFOHEADER &info, LONGLONG interval)
{
    if (const SubtypeText *text = TextForSubtype(type.subtype))
        WriteFormatText(record, text->text);
    record.width = info.bmiHeader.biWidth;
    record.height = info.bmiHeader.biHeight;
    record.frameRate = FrameRateFromInterval(interval);
}
