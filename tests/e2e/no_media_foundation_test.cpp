// The library on a system without Media Foundation: CTest runs this program with MF.dll and
// EVR.dll disabled, and once more with EVR.dll alone disabled.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "host_window.h"
#include "log_capture.h"
#include "uvccam_dll.h"
#include "vcam_fixture.h"

namespace {

void __cdecl IgnoreStatus(int32_t *) {}
void __cdecl IgnoreFrame(unsigned char *, int32_t *) {}

// The line the library writes for the first Media Foundation DLL that this process lacks.
std::wstring ExpectedLine()
{
    for (const wchar_t *name : {L"MF.dll", L"EVR.dll"}) {
        HMODULE module = LoadLibraryW(name);
        if (module == nullptr)
            return std::wstring(L"Media Foundation unavailable: ") + name +
                   L" could not be loaded (error " + std::to_wstring(ERROR_MOD_NOT_FOUND) +
                   L")\r\n";
        FreeLibrary(module);
    }
    return {};
}

} // namespace

TEST(WithoutMediaFoundation, CamerasAreListedAndOpeningFailsWithOneLine)
{
    const std::wstring expected = ExpectedLine();
    ASSERT_FALSE(expected.empty()) << "run with WINEDLLOVERRIDES disabling mf or evr";

    VcamDevices devices;
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    UvccamDll dll; // loads: neither DLL is a load-time import
    HostWindow window;
    ASSERT_EQ(UVCCAM_FN(dll, InitializeDShow)(window.Handle(), IgnoreStatus, IgnoreFrame), 0);

    int32_t count = -1;
    DeviceListEntry *list = UVCCAM_FN(dll, GetAvailableDevices)(&count);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(std::string(list[0].devicePath), std::string(camera.path.begin(), camera.path.end()));

    // Twice: a failed open leaves nothing behind, and the next one tries again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        LogCapture log;
        EXPECT_EQ(UVCCAM_FN(dll, InitializeDevice)(list[0].devicePath), 0);
        wchar_t failure[160] = {};
        UVCCAM_FN(dll, GetLastFailureText)(failure, 160);
        EXPECT_EQ(std::wstring(failure), L"InitializeDevice: Media Foundation is not available "
                                         L"(Windows N editions need the Media Feature Pack) "
                                         L"(0x8007007E)");
        EXPECT_EQ(log.Count(expected), 1u);
        size_t mediaFoundationLines = 0;
        for (const std::wstring &line : log.Lines())
            mediaFoundationLines += line.find(L"Media Foundation") != std::wstring::npos ? 1 : 0;
        EXPECT_EQ(mediaFoundationLines, 1u) << "one line says why";
        EXPECT_EQ(UVCCAM_FN(dll, StartPreview)(), -2);
        EXPECT_EQ(UVCCAM_FN(dll, DeinitializeDevice)(), -2);
    }
    // Nothing was bound: the camera's filter was never made.
    EXPECT_EQ(VcamLibrary::Instance().LiveObjects(), 0);

    UVCCAM_FN(dll, ReleaseDeviceList)(list);
    EXPECT_EQ(UVCCAM_FN(dll, DeinitializeDShow)(), 0);
}
