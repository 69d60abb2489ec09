// The failure record and its texts, and how the text exports fill a host's buffer.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "export_scope.h"
#include "failure_record.h"
#include "failure_text.h"
#include "uvccam.h"

namespace {

std::wstring TextOf(const FailureRecord &record)
{
    wchar_t text[kFailureTextChars];
    FailureText(record, text);
    return text;
}

std::wstring LastText() { return TextOf(LastFailure()); }

} // namespace

TEST(FailureText, ThePlatformCodeNamesTheCauseWhereItSaysMoreThanTheStep)
{
    const struct {
        FailureRecord record;
        const wchar_t *text;
    } cases[] = {
        // A camera that another application holds, whichever step meets it.
        {{"InitializeDevice", Failure::CameraFilter, static_cast<HRESULT>(0x800705AA)},
         L"InitializeDevice: the camera is in use by another application (0x800705AA)"},
        {{"InitializeDevice", Failure::PreviewGraph, static_cast<HRESULT>(0x800700AA)},
         L"InitializeDevice: the camera is in use by another application (0x800700AA)"},
        {{"StartPreview", Failure::PreviewRun, static_cast<HRESULT>(0x80070964)},
         L"StartPreview: the camera is in use by another application (0x80070964)"},
        {{"StartPreview", Failure::PreviewRun, static_cast<HRESULT>(0xC00D3704)},
         L"StartPreview: the camera is in use by another application (0xC00D3704)"},
        {{"InitializeDevice", Failure::CameraFilter, E_ACCESSDENIED},
         L"InitializeDevice: access to the camera is denied (see the camera privacy settings) "
         L"(0x80070005)"},
        // A code that says nothing more: the step's own text.
        {{"StartPreview", Failure::PreviewRun, E_FAIL},
         L"StartPreview: the preview would not run (0x80004005)"},
        // What the host passed stays what failed, whatever code goes with it.
        {{"GetGain", Failure::NullArgument, static_cast<HRESULT>(0x800705AA)},
         L"GetGain: a required argument is null (0x800705AA)"},
        // Without a code, without an export, without a failure.
        {{"StopPreview", Failure::NoDevice, S_OK}, L"StopPreview: no camera is open"},
        {{nullptr, Failure::VendorRefused, S_OK}, L"the camera refused the vendor command"},
        {{nullptr, Failure::VendorCallFailed, E_FAIL},
         L"the vendor command could not be sent to the camera (0x80004005)"},
        {{}, L""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextOf(c.record), c.text);
}

TEST(FailureRecord, InsideAnExportTheSiteNearestTheCauseSaysWhatFailed)
{
    {
        ExportScope outer;
        StartFailureRecord();
        // The inner routine knows what failed and its code; the export names itself after it,
        // and its own, more general, steps change nothing.
        RecordFailure(nullptr, Failure::MediaFoundation, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
        RecordFailure(nullptr, Failure::CameraFilter, E_FAIL);
        RecordFailure("InitializeDevice", Failure::CameraOpen);
        {
            // A nested export neither starts the record again nor renames it.
            ExportScope inner;
            StartFailureRecord();
            RecordFailure("StopPreview", Failure::PreviewNotRunning);
        }
        EXPECT_EQ(LastText(), L"InitializeDevice: Media Foundation is not available (Windows N "
                              L"editions need the Media Feature Pack) (0x8007007E)");
    }
    // A site with no code leaves the code to a later site of the same call.
    {
        ExportScope scope;
        StartFailureRecord();
        RecordFailure(nullptr, Failure::VendorCallFailed);
        RecordFailure("GetUniqueID", Failure::VendorCallFailed, E_FAIL);
        EXPECT_EQ(LastText(),
                  L"GetUniqueID: the vendor command could not be sent to the camera (0x80004005)");
    }
    // The next outermost export starts afresh; a check outside every export replaces the record.
    {
        ExportScope scope;
        StartFailureRecord();
        EXPECT_EQ(LastText(), L"");
        RecordFailure("StartPreview", Failure::NoDevice);
    }
    RecordFailure("GetUniqueID", Failure::NullArgument, E_POINTER);
    EXPECT_EQ(LastText(), L"GetUniqueID: a required argument is null (0x80004003)");
    EXPECT_EQ(GetLastFailureCode(), static_cast<int32_t>(E_POINTER));
}

TEST(TextExports, TheHostsBufferTakesWhatFitsAndTheAnswerIsTheWholeSize)
{
    const std::wstring full = L"no camera is open";
    const int32_t needed = static_cast<int32_t>(full.size() + 1);
    const struct {
        int32_t chars;
        const wchar_t *written; // null: the buffer is not touched
    } cases[] = {
        {0, nullptr},        {1, L""},           {4, L"no "},
        {needed - 1, L"no camera is ope"},       {needed, L"no camera is open"},
        {100, L"no camera is open"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chars);
        std::wstring buffer(101, L'#');
        EXPECT_EQ(GetReturnCodeText(UVCCAM_NO_DEVICE, buffer.data(), c.chars), needed);
        if (c.written == nullptr)
            EXPECT_EQ(buffer, std::wstring(101, L'#'));
        else
            EXPECT_EQ(std::wstring(buffer.c_str()), c.written);
    }
    EXPECT_EQ(GetReturnCodeText(UVCCAM_NO_DEVICE, nullptr, 50), needed);
    wchar_t untouched[4] = L"abc";
    EXPECT_EQ(GetReturnCodeText(UVCCAM_NO_DEVICE, untouched, -1), UVCCAM_FAILED);
    EXPECT_EQ(std::wstring(untouched), L"abc");
    EXPECT_EQ(GetLastFailureText(untouched, -4), UVCCAM_FAILED);
}
