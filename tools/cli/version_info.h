// The version resource of a file, as "MAJOR.MINOR.PATCH".
#pragma once

#include <string>

namespace cli {

// Empty when the file has no version resource.
std::string FileVersion(const std::wstring &path);

} // namespace cli
