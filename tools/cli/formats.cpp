/*
 * Converts stream formats between command line, library record and display text, and queries or
 * sets them per pin. The library takes the pin as a number, 1 for still and 0 for video. Names are
 * compared and printed through FormatName, and failed calls end in LibraryFailed, directly or by
 * way of Check.
 */
#include "formats.h"

#include <cstring>

#include "errors.h"
#include "library.h"
#include "numbers.h"
#include "text.h"

namespace cli {

namespace {

constexpr const char *kFormatNames[] = {"MJPG", "YUY2", "UYVY"};

} // namespace

std::string FormatName(const ImageProperty &format)
{
    // Reads four characters at most, so a name that fills them without a terminator is still taken
    // correctly.
    return std::string(format.format, strnlen(format.format, 4));
}

std::string FormatText(const ImageProperty &format)
{
    const std::string name = FormatName(format);
    return Format("%-4s %4d x %-4d %3d fps", name.empty() ? "----" : name.c_str(),
                  static_cast<int>(format.width), static_cast<int>(format.height),
                  static_cast<int>(format.frameRate));
}

std::string FormatSizeText(const ImageProperty &format)
{
    const std::string name = FormatName(format);
    return Format("%s %d x %d", name.empty() ? "----" : name.c_str(),
                  static_cast<int>(format.width), static_cast<int>(format.height));
}

bool SameFormat(const ImageProperty &a, const ImageProperty &b)
{
    return FormatName(a) == FormatName(b) && a.width == b.width && a.height == b.height &&
           a.frameRate == b.frameRate;
}

ImageProperty FormatArgument(const std::string &name, const std::string &size,
                             const std::string &rate)
{
    // The zeroed record makes an empty name mean "no match" after the loop.
    ImageProperty format = {};
    for (const char *known : kFormatNames)
        if (EqualsIgnoringCase(name, known))
            std::memcpy(format.format, known, 5);
    if (format.format[0] == '\0')
        throw UsageError(Format("a format is MJPG, YUY2 or UYVY, not '%s'", name.c_str()));
    const FrameSize frame = FrameSizeArgument(size);
    format.width = frame.width;
    format.height = frame.height;
    format.frameRate = static_cast<int32_t>(IntegerArgument(rate, "the frame rate", 1, 1000));
    return format;
}

std::vector<ImageProperty> PinFormats(bool stillPin)
{
    // Created before the export runs, so that it can gather the lines the library writes during
    // the call.
    const LibraryCall call;
    // A null buffer asks for the count alone; a negative answer is an error code. The second call
    // passes no length, so the vector must already have room for count records.
    const int32_t count = Uvccam().GetImageProperty(stillPin ? 1 : 0, nullptr);
    if (count < 0)
        LibraryFailed("GetImageProperty", count, &call);
    std::vector<ImageProperty> formats(static_cast<size_t>(count));
    if (count > 0)
        Check("GetImageProperty", [&] { return Uvccam().GetImageProperty(stillPin ? 1 : 0, formats.data()); });
    return formats;
}

ImageProperty CurrentFormat(bool stillPin)
{
    ImageProperty current = {};
    Check("GetCurrentImageProperty", [&] { return Uvccam().GetCurrentImageProperty(stillPin ? 1 : 0, &current); });
    return current;
}

void SelectFormat(bool stillPin, const ImageProperty &format)
{
    const LibraryCall call;
    const int32_t answer = Uvccam().SetImageProperty(stillPin ? 1 : 0, &format);
    if (answer == UVCCAM_OK)
        return;
    // UVCCAM_FAILED alone does not settle the matter: the selection counts as made when the pin
    // now reports the same name, size and rate. Other codes fail without this second look.
    ImageProperty current = {};
    if (answer == UVCCAM_FAILED &&
        Uvccam().GetCurrentImageProperty(stillPin ? 1 : 0, &current) == UVCCAM_OK &&
        SameFormat(current, format))
        return;
    // Only UVCCAM_FAILED is explained as a refused format. For other codes the empty meaning lets
    // LibraryFailed choose its own text.
    LibraryFailed("SetImageProperty", answer, &call,
                  answer == UVCCAM_FAILED
                      ? Format("the %s pin took no format %s; 'uvccam formats%s' lists them",
                               stillPin ? "still" : "video", FormatText(format).c_str(),
                               stillPin ? " --still" : "")
                      : std::string());
}

} // namespace cli
