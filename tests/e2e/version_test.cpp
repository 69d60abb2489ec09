// One version for the project: the public header's macros and the version resources of the
// shipped files all carry the version the build was configured with.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "uvccam.h"

namespace {

// Each early return in ReadVersion leaves found false and the numbers zero, so check found before
// reading them. With found true, text can still be empty, because the string is looked up
// separately.
struct FileVersion {
    bool found = false;
    DWORD major = 0, minor = 0, patch = 0;
    std::wstring text; // the FileVersion string
};

FileVersion ReadVersion(const wchar_t *file)
{
    FileVersion version;
    DWORD ignored = 0;
    // A size of zero covers both a file that is not found and one without a version resource; the
    // caller sees found false either way.
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    if (size == 0)
        return version;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(file, 0, size, block.data()))
        return version;
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT fixedSize = 0;
    // The query hands back a pointer into block, not a copy, so whatever is needed must be copied
    // out before block goes out of scope.
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &fixedSize) ||
        fixed == nullptr || fixedSize < sizeof(VS_FIXEDFILEINFO))
        return version;
    version.found = true;
    // Each DWORD packs two 16-bit parts: 1.2.3 is stored as 0x00010002 in MS and 0x0003 in the
    // high word of LS. The low word of LS, the fourth part, is not compared.
    version.major = HIWORD(fixed->dwFileVersionMS);
    version.minor = LOWORD(fixed->dwFileVersionMS);
    version.patch = HIWORD(fixed->dwFileVersionLS);
    wchar_t *text = nullptr;
    UINT textChars = 0;
    // 040904B0 names the US English, Unicode string table. A resource with only another table
    // leaves text empty, and the test then fails on the text comparison.
    if (VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\FileVersion",
                       reinterpret_cast<void **>(&text), &textChars) &&
        text != nullptr)
        version.text = text;
    return version;
}

std::wstring Expected()
{
    return std::to_wstring(UVCCAM_VERSION_MAJOR) + L"." + std::to_wstring(UVCCAM_VERSION_MINOR) +
           L"." + std::to_wstring(UVCCAM_VERSION_PATCH);
}

} // namespace

TEST(Version, TheHeaderCarriesTheProjectVersion)
{
    EXPECT_EQ(UVCCAM_VERSION_MAJOR, UVCCAM_PROJECT_VERSION_MAJOR);
    EXPECT_EQ(UVCCAM_VERSION_MINOR, UVCCAM_PROJECT_VERSION_MINOR);
    EXPECT_EQ(UVCCAM_VERSION_PATCH, UVCCAM_PROJECT_VERSION_PATCH);
}

TEST(Version, EveryShippedFileCarriesItInItsVersionResource)
{
    for (const wchar_t *file : {L"uvccam.dll", L"uvccam.exe", L"vcam.dll"}) {
        SCOPED_TRACE(std::string(file, file + wcslen(file)));
        const FileVersion version = ReadVersion(file);
        ASSERT_TRUE(version.found);
        EXPECT_EQ(version.major, static_cast<DWORD>(UVCCAM_VERSION_MAJOR));
        EXPECT_EQ(version.minor, static_cast<DWORD>(UVCCAM_VERSION_MINOR));
        EXPECT_EQ(version.patch, static_cast<DWORD>(UVCCAM_VERSION_PATCH));
        EXPECT_EQ(version.text, Expected());
    }
}
