// The --json output: one JSON document per command on stdout (one object per line for the watch).
// The field names are part of the tool's interface: the README lists them, and they change only
// by addition.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "uvccam.h"

namespace cli {

using Json = nlohmann::ordered_json;

// The document, indented, as lines.
void PrintJson(const Json &document);
// The object on one line (the watch's events).
void PrintJsonLine(const Json &object);
// The document as text: indented, or on one line when indent is -1. A text that is no UTF-8
// (which the tool never makes) is written with replacement characters instead of failing.
std::string JsonText(const Json &document, int indent = 2);

struct Camera;
// {"index", "name", "path"}
Json CameraJson(const Camera &camera);
// {"format", "width", "height", "fps"}: format is null for a format the library gives no name.
Json FormatJson(const ImageProperty &format);

} // namespace cli
