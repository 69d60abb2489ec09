// What the tests of the tool on a standing virtual camera share: the camera, the folder for the
// files the tool writes, and the versions and flavour the tool is expected to show.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tool_process.h"
#include "uvccam.h"
#include "vcam_fixture.h"

inline std::string Utf8(const std::wstring &wide)
{
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(bytes > 0 ? bytes - 1 : 0), '\0');
    if (bytes > 1)
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), bytes, nullptr, nullptr);
    return text;
}

// The folder for the files the tool writes, as a Windows path; the JPEG files in it are decoded
// by the system's decoder after this program (CTest fixture).
inline std::string OutputFolder()
{
    const std::wstring unixStyle = WidePath(CLI_TEST_OUTPUT_DIR);
    CreateDirectoryW(unixStyle.c_str(), nullptr);
    wchar_t full[MAX_PATH * 4] = {};
    GetFullPathNameW(unixStyle.c_str(), static_cast<DWORD>(std::size(full)), full, nullptr);
    return Utf8(full);
}

inline bool HasLine(const std::vector<std::string> &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline std::string Joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += "  " + line + "\n";
    return text;
}

// The versions as the header has them, and the flavour this test was built as (the tool's own).
// Constants, not strings made at start-up: the case tables of other files are made from them at
// start-up too, in an order between files that nothing fixes.
#define UVCCAM_TEST_TEXT_OF(x) #x
#define UVCCAM_TEST_TEXT(x) UVCCAM_TEST_TEXT_OF(x)
#define UVCCAM_TEST_VERSION                                                                      \
    UVCCAM_TEST_TEXT(UVCCAM_VERSION_MAJOR)                                                       \
    "." UVCCAM_TEST_TEXT(UVCCAM_VERSION_MINOR) "." UVCCAM_TEST_TEXT(UVCCAM_VERSION_PATCH)
inline constexpr char kVersion[] = UVCCAM_TEST_VERSION;
inline constexpr const char *kFlavour = sizeof(void *) == 8 ? "x64" : "x86";
inline constexpr char kHeaderLine[] = "built with uvccam.h " UVCCAM_TEST_VERSION;

class Camera : public testing::Test {
protected:
    void SetUp() override { path_ = AddStanding(VCAM_MODEL_SUPPORTED, L"Virtual UVC Camera"); }

    std::string AddStanding(int model, const wchar_t *name)
    {
        wchar_t path[512] = {};
        if (VcamAddStandingDevice(model, nullptr, name, path, 512) != 0)
            throw std::runtime_error("cannot add a standing virtual camera");
        return Utf8(path);
    }

    VcamDevices devices_; // none before and none after each test
    std::string path_;
};
