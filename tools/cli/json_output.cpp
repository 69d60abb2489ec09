/*
 * Builds the JSON objects for cameras and formats and turns documents into text, with both print
 * functions going through JsonText so that encoding is handled in one place.
 */
#include "json_output.h"

#include "console.h"
#include "formats.h"
#include "session.h"

namespace cli {

std::string JsonText(const Json &document, int indent)
{
    // The false leaves non-ASCII characters unescaped; without replace, dump throws on invalid
    // UTF-8.
    return document.dump(indent, ' ', false, Json::error_handler_t::replace);
}

void PrintJson(const Json &document)
{
    const std::string text = JsonText(document);
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        // Each line goes to Print without its '\n'; the last, which has none, ends the loop.
        Print(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

void PrintJsonLine(const Json &object)
{
    Print(JsonText(object, -1));
}

Json CameraJson(const Camera &camera)
{
    return {{"index", camera.index}, {"name", camera.name}, {"path", camera.path}};
}

Json FormatJson(const ImageProperty &format)
{
    const std::string name = FormatName(format);
    return {{"format", name.empty() ? Json(nullptr) : Json(name)},
            {"width", format.width},
            {"height", format.height},
            {"fps", format.frameRate}};
}

} // namespace cli
