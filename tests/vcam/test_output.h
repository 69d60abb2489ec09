// The folder the vcam's tests write their pictures to (VCAM_TEST_OUTPUT_DIR of the build), which a
// later CTest entry decodes with the system's JPEG decoder.
#pragma once

#include <cstddef>
#include <string>

// The Windows path of file in that folder; the folder is made when missing.
std::wstring TestOutputPath(const std::wstring &file);
bool WriteFileBytes(const std::wstring &path, const void *data, std::size_t size);
