/*
 * Turns a bare file name into a Windows path in the build's output folder, and writes a block of
 * bytes to such a path.
 */
#include "test_output.h"

#include <windows.h>

std::wstring TestOutputPath(const std::wstring &file)
{
    const std::string unixDir = VCAM_TEST_OUTPUT_DIR;
    // Wine's drive Z: is the root of the Unix file system.
    std::wstring dir = L"Z:" + std::wstring(unixDir.begin(), unixDir.end());
    for (auto &c : dir)
        if (c == L'/')
            c = L'\\';
    // Makes the last folder of the path, not its parents; when it exists the call fails, which is
    // ignored.
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir + L"\\" + file;
}

bool WriteFileBytes(const std::wstring &path, const void *data, std::size_t size)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(file);
    return ok && written == size;
}
