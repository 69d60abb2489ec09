// The files the tool writes and reads. A failure is a Failure whose line names the file and the
// platform's error in words.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// Writes bytes to file, created anew; a file that cannot be written whole is removed.
void WriteFileBytes(const std::string &file, const void *bytes, size_t length);
void WriteFileBytes(const std::string &file, const std::vector<unsigned char> &bytes);
// Writes text to file through a temporary file beside it, so that a file of that name is only ever
// replaced by a whole new one (a profile, a report).
void ReplaceFileText(const std::string &file, const std::string &text);
// An empty file that tells a watching script something happened.
void WriteMarker(const std::string &file);

struct FileRead {
    bool opened = false;
    DWORD error = 0;     // why it could not be opened or read
    uint64_t size = 0;   // the file's size
    bool tooBig = false; // size is above the limit: nothing was read
    std::string bytes;
};
// Reads a whole file of at most maxBytes; a bigger one is not read at all.
FileRead ReadFileUpTo(const std::string &file, size_t maxBytes);

} // namespace cli
