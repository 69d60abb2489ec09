// Stream formats as the tool shows and takes them.
#pragma once

#include <string>
#include <vector>

#include "uvccam.h"

namespace cli {

// "MJPG  640 x 480   30 fps"; a format the library gives no name (RGB32) shows as "----".
std::string FormatText(const ImageProperty &format);
// "MJPG 1280 x 720"
std::string FormatSizeText(const ImageProperty &format);
// The name of the record's format, empty when the library gives none.
std::string FormatName(const ImageProperty &format);
bool SameFormat(const ImageProperty &a, const ImageProperty &b);

// FMT (MJPG, YUY2, UYVY, any letter case), WxH and FPS from the command line; UsageError otherwise.
ImageProperty FormatArgument(const std::string &name, const std::string &size,
                             const std::string &rate);

// The pin's formats (GetImageProperty) and its current one (GetCurrentImageProperty); Failure
// naming the export when the library answers a failure.
std::vector<ImageProperty> PinFormats(bool stillPin);
ImageProperty CurrentFormat(bool stillPin);
// Selects the format and checks that it is in force (SetImageProperty answers -1 for a selection
// made while the preview was stopped, although the format is taken).
void SelectFormat(bool stillPin, const ImageProperty &format);

} // namespace cli
