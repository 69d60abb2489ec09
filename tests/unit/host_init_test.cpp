#include <gtest/gtest.h>

#include <objbase.h>

#include <thread>
#include <vector>

#include "host_window.h"
#include "library_state.h"
#include "log_capture.h"
#include "uvccam.h"

LRESULT CALLBACK DeviceStatusProc(HWND, UINT, WPARAM, LPARAM);

namespace {
std::vector<int32_t> g_statuses;
void __cdecl RecordStatus(int32_t *status) { g_statuses.push_back(*status); }
void __cdecl IgnoreFrame(unsigned char *, int32_t *) {}

class HostInitTest : public ::testing::Test {
protected:
    void SetUp() override { g_statuses.clear(); }
};
} // namespace

TEST_F(HostInitTest, NullArgumentsGiveMinus5AndStoreNothing)
{
    HostWindow window;
    const HWND hostBefore = g_hHostWnd.load();
    const DeviceStatusCallback callbackBefore = g_pfnDeviceStatusCallback.load();
    const WNDPROC procBefore = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window.Handle(), GWLP_WNDPROC));

    EXPECT_EQ(InitializeDShow(nullptr, RecordStatus, IgnoreFrame), UVCCAM_MISSING);
    EXPECT_EQ(InitializeDShow(window.Handle(), nullptr, IgnoreFrame), UVCCAM_MISSING);
    EXPECT_EQ(InitializeDShow(window.Handle(), RecordStatus, nullptr), UVCCAM_MISSING);

    EXPECT_EQ(g_hHostWnd.load(), hostBefore);
    EXPECT_EQ(g_pfnDeviceStatusCallback.load(), callbackBefore);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window.Handle(), GWLP_WNDPROC)), procBefore);
}

TEST_F(HostInitTest, AThreadInTheMultithreadedApartmentIsRefused)
{
    HostWindow window;
    const DeviceStatusCallback callbackBefore = g_pfnDeviceStatusCallback.load();
    int32_t result = 0;
    std::thread worker([&] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        result = InitializeDShow(window.Handle(), RecordStatus, IgnoreFrame);
        CoUninitialize();
    });
    worker.join();
    EXPECT_EQ(result, UVCCAM_FAILED);
    EXPECT_EQ(g_pfnDeviceStatusCallback.load(), callbackBefore);
}

TEST_F(HostInitTest, AHostControlWithCommand1100ReachesTheCallbackAndTheHost)
{
    HostWindow window;
    ASSERT_EQ(InitializeDShow(window.Handle(), RecordStatus, IgnoreFrame), UVCCAM_OK);
    HWND button = CreateWindowExW(0, L"BUTTON", L"status", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20,
                                  window.Handle(), reinterpret_cast<HMENU>(UVCCAM_STATUS_COMMAND_ID),
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(button, nullptr);
    SendMessageW(button, BM_CLICK, 0, 0);
    PumpUntil([] { return !g_statuses.empty(); }, 2000);

    const int32_t expected = static_cast<int32_t>(reinterpret_cast<LONG_PTR>(button));
    ASSERT_EQ(g_statuses.size(), 1u);
    EXPECT_EQ(g_statuses[0], expected);
    EXPECT_EQ(g_iDeviceStatus.load(), expected);
    ASSERT_EQ(window.Commands().size(), 1u); // the host's own procedure still gets it
    EXPECT_EQ(LOWORD(window.Commands()[0].wParam), UVCCAM_STATUS_COMMAND_ID);
    EXPECT_EQ(window.Commands()[0].lParam, reinterpret_cast<LPARAM>(button));
}

TEST_F(HostInitTest, OtherMessagesPassThroughUntouched)
{
    HostWindow window;
    ASSERT_EQ(InitializeDShow(window.Handle(), RecordStatus, IgnoreFrame), UVCCAM_OK);
    SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(1101, 0), 7);
    EXPECT_TRUE(g_statuses.empty());
    ASSERT_EQ(window.Commands().size(), 1u);
    EXPECT_EQ(window.Commands()[0].lParam, 7);
}

TEST_F(HostInitTest, ARepeatedCallOnTheSameWindowNeverForwardsToItself)
{
    HostWindow window;
    ASSERT_EQ(InitializeDShow(window.Handle(), RecordStatus, IgnoreFrame), UVCCAM_OK);
    ASSERT_EQ(InitializeDShow(window.Handle(), RecordStatus, IgnoreFrame), UVCCAM_OK);
    EXPECT_NE(g_pfnHostWndProc.load(), DeviceStatusProc);

    // One message gives one callback and reaches the host once (a loop would never return).
    SendMessageW(window.Handle(), WM_COMMAND, UVCCAM_STATUS_COMMAND_ID, 3);
    EXPECT_EQ(g_statuses, std::vector<int32_t>{3});
    EXPECT_EQ(window.Commands().size(), 1u);
}

TEST_F(HostInitTest, MovingToAnotherWindowGivesTheFirstItsProcedureBack)
{
    HostWindow first;
    HostWindow second;
    const LONG_PTR firstOwn = GetWindowLongPtrW(first.Handle(), GWLP_WNDPROC);
    ASSERT_EQ(InitializeDShow(first.Handle(), RecordStatus, IgnoreFrame), UVCCAM_OK);
    ASSERT_EQ(InitializeDShow(second.Handle(), RecordStatus, IgnoreFrame), UVCCAM_OK);
    EXPECT_EQ(GetWindowLongPtrW(first.Handle(), GWLP_WNDPROC), firstOwn);

    SendMessageW(first.Handle(), WM_COMMAND, UVCCAM_STATUS_COMMAND_ID, 1);
    EXPECT_TRUE(g_statuses.empty());
    EXPECT_EQ(first.Commands().size(), 1u);
    SendMessageW(second.Handle(), WM_COMMAND, UVCCAM_STATUS_COMMAND_ID, 0);
    EXPECT_EQ(g_statuses, std::vector<int32_t>{0});
    EXPECT_EQ(second.Commands().size(), 1u);
}

TEST_F(HostInitTest, DeinitializeDShowLeavesTheWindowForwarding)
{
    HostWindow window;
    ASSERT_EQ(InitializeDShow(window.Handle(), RecordStatus, IgnoreFrame), UVCCAM_OK);
    EXPECT_EQ(DeinitializeDShow(), UVCCAM_OK);
    SendMessageW(window.Handle(), WM_COMMAND, UVCCAM_STATUS_COMMAND_ID, 4);
    EXPECT_EQ(g_statuses, std::vector<int32_t>{4});
    EXPECT_EQ(window.Commands().size(), 1u);
}
