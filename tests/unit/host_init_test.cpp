/*
 * Checks how InitializeDShow puts DeviceStatusProc in front of a host window's own procedure, and
 * what becomes of the WM_COMMAND messages sent to that window afterwards. The tests initialise on
 * real windows, send commands, and compare two records: the statuses the callback appended to
 * g_statuses and the commands the host's own procedure kept. A status command must appear in both
 * for the window in use, but only in the second for a window the library has left. The fixture
 * resets only g_statuses, so checks on library globals rely on values read or set within the same
 * test.
 */
#include <gtest/gtest.h>

#include <objbase.h>

#include <optional>
#include <thread>
#include <vector>

#include "host_window.h"
#include "host_window_proc.h"
#include "library_state.h"
#include "log_capture.h"
#include "uvccam.h"

namespace {
// At namespace scope because the callback is a plain function pointer with no context argument to
// carry a test object.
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
    // Earlier tests in the same process may have left a link or a callback, so the refused calls
    // are checked against these snapshots, not against null.
    const HostWindowLink *hostBefore = g_hHostWnd.load();
    const DeviceStatusCallback callbackBefore = g_pfnDeviceStatusCallback.load();
    const WNDPROC procBefore = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window.Handle(), GWLP_WNDPROC));

    // Each call has one null and two valid arguments, so a check missing for one of them cannot
    // hide behind another.
    EXPECT_EQ(InitializeDShow(nullptr, RecordStatus, IgnoreFrame), UVCCAM_MISSING);
    EXPECT_EQ(InitializeDShow(window.Handle(), nullptr, IgnoreFrame), UVCCAM_MISSING);
    EXPECT_EQ(InitializeDShow(window.Handle(), RecordStatus, nullptr), UVCCAM_MISSING);

    EXPECT_EQ(g_hHostWnd.load(), hostBefore);
    EXPECT_EQ(g_pfnDeviceStatusCallback.load(), callbackBefore);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window.Handle(), GWLP_WNDPROC)), procBefore);
}

// Differs from RecordStatus, so a refused call that stored its callback anyway would show in the
// comparison.
void __cdecl OtherStatus(int32_t *) {}

TEST_F(HostInitTest, AThreadInTheMultithreadedApartmentIsRefused)
{
    HostWindow window;
    g_pfnDeviceStatusCallback = RecordStatus;
    const DeviceStatusCallback callbackBefore = g_pfnDeviceStatusCallback.load();
    int32_t result = 0;
    // An apartment belongs to a thread, so the multithreaded one is entered on a separate thread,
    // leaving the test's own as it was. A failed ASSERT_EQ in here returns from the lambda only,
    // and the join still runs.
    std::thread worker([&] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        result = InitializeDShow(window.Handle(), OtherStatus, IgnoreFrame);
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
    // For a child window the menu parameter is its control ID. On a click the button sends its
    // parent WM_COMMAND with that ID in the low word of wParam and its own handle in lParam.
    HWND button = CreateWindowExW(0, L"BUTTON", L"status", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20,
                                  window.Handle(), reinterpret_cast<HMENU>(UVCCAM_STATUS_COMMAND_ID),
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(button, nullptr);
    SendMessageW(button, BM_CLICK, 0, 0);
    PumpUntil([] { return !g_statuses.empty(); }, 2000);

    // The status is lParam narrowed to 32 bits, here the button's handle: a handle of 0x000504A2
    // is heard as 328866.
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
    // One above the status command's 1100, so only the ID keeps the 7 in lParam from being
    // reported as a status.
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
    // Messages are forwarded to "below". Had the second call taken the window's current procedure
    // for it, that would be DeviceStatusProc itself.
    EXPECT_NE(g_hHostWnd.load()->below, DeviceStatusProc);

    // One message gives one callback and reaches the host once (a loop would never return).
    SendMessageW(window.Handle(), WM_COMMAND, UVCCAM_STATUS_COMMAND_ID, 3);
    EXPECT_EQ(g_statuses, std::vector<int32_t>{3});
    EXPECT_EQ(window.Commands().size(), 1u);
}

TEST_F(HostInitTest, MovingToAnotherWindowGivesTheFirstItsProcedureBack)
{
    HostWindow first;
    HostWindow second;
    // Read before the first call, since afterwards the window reports DeviceStatusProc instead.
    const LONG_PTR firstOwn = GetWindowLongPtrW(first.Handle(), GWLP_WNDPROC);
    ASSERT_EQ(InitializeDShow(first.Handle(), RecordStatus, IgnoreFrame), UVCCAM_OK);
    ASSERT_EQ(InitializeDShow(second.Handle(), RecordStatus, IgnoreFrame), UVCCAM_OK);
    EXPECT_EQ(GetWindowLongPtrW(first.Handle(), GWLP_WNDPROC), firstOwn);

    SendMessageW(first.Handle(), WM_COMMAND, UVCCAM_STATUS_COMMAND_ID, 1);
    EXPECT_TRUE(g_statuses.empty());
    EXPECT_EQ(first.Commands().size(), 1u);
    SendMessageW(second.Handle(), WM_COMMAND, UVCCAM_STATUS_COMMAND_ID, 0);
    // Status 0 is delivered like any other; comparing the whole vector tells one callback with 0
    // from no callback.
    EXPECT_EQ(g_statuses, std::vector<int32_t>{0});
    EXPECT_EQ(second.Commands().size(), 1u);
}

TEST_F(HostInitTest, DeinitializeDShowLeavesTheWindowForwarding)
{
    HostWindow window;
    ASSERT_EQ(InitializeDShow(window.Handle(), RecordStatus, IgnoreFrame), UVCCAM_OK);
    EXPECT_EQ(DeinitializeDShow(), UVCCAM_OK);
    // Sent after the deinitialisation: both the callback and the forwarding must outlast it.
    SendMessageW(window.Handle(), WM_COMMAND, UVCCAM_STATUS_COMMAND_ID, 4);
    EXPECT_EQ(g_statuses, std::vector<int32_t>{4});
    EXPECT_EQ(window.Commands().size(), 1u);
}

namespace {

// Gives only the topmost procedure. One that was subclassed over is still called but cannot be
// seen this way.
WNDPROC ProcedureOf(HWND window)
{
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
}
} // namespace

TEST_F(HostInitTest, AProcedureAboveOursKeepsTheChainOnARepeatedCall)
{
    HostWindow window;
    ASSERT_EQ(InitializeDShow(window.Handle(), RecordStatus, IgnoreFrame), UVCCAM_OK);
    // Placed after the first call, so it covers ours: looking at the top procedure alone would
    // suggest the window still needs subclassing.
    WindowOverlay overlay(window.Handle());
    ASSERT_EQ(InitializeDShow(window.Handle(), RecordStatus, IgnoreFrame), UVCCAM_OK);
    EXPECT_NE(ProcedureOf(window.Handle()), DeviceStatusProc); // the overlay stays on top

    // Overlay, then ours, then the host's own procedure: each once (a loop would never return).
    SendMessageW(window.Handle(), WM_COMMAND, UVCCAM_STATUS_COMMAND_ID, 3);
    EXPECT_EQ(overlay.Commands(), 1);
    EXPECT_EQ(g_statuses, std::vector<int32_t>{3});
    EXPECT_EQ(window.Commands().size(), 1u);
}

TEST_F(HostInitTest, AWindowLeftUnderAnotherProcedureStillReachesItsOwn)
{
    HostWindow first;
    HostWindow second;
    ASSERT_EQ(InitializeDShow(first.Handle(), RecordStatus, IgnoreFrame), UVCCAM_OK);
    // With the overlay on top, ours stays in the first window's chain after the move. It must then
    // forward by the window a message came to, not by the link set last.
    WindowOverlay overlay(first.Handle());
    ASSERT_EQ(InitializeDShow(second.Handle(), RecordStatus, IgnoreFrame), UVCCAM_OK);

    // The first window's messages reach its own procedure, never the second's.
    SendMessageW(first.Handle(), WM_COMMAND, MAKEWPARAM(1101, 0), 1);
    EXPECT_EQ(first.Commands().size(), 1u);
    EXPECT_TRUE(second.Commands().empty());

    // Back to the first window: ours is still in its chain, so nothing is added.
    ASSERT_EQ(InitializeDShow(first.Handle(), RecordStatus, IgnoreFrame), UVCCAM_OK);
    SendMessageW(first.Handle(), WM_COMMAND, UVCCAM_STATUS_COMMAND_ID, 0);
    EXPECT_EQ(g_statuses, std::vector<int32_t>{0});
    // The 1101 command and the status command make two for the host and for the overlay; only the
    // latter gave a callback.
    EXPECT_EQ(first.Commands().size(), 2u);
    EXPECT_EQ(overlay.Commands(), 2);
    // The second window got its own procedure back.
    SendMessageW(second.Handle(), WM_COMMAND, UVCCAM_STATUS_COMMAND_ID, 1);
    EXPECT_EQ(g_statuses, std::vector<int32_t>{0});
    EXPECT_EQ(second.Commands().size(), 1u);
}

// A status message on a window the library has left is that window's own business, whether or not
// a procedure above the library's kept the library in its chain.
TEST_F(HostInitTest, AWindowTheLibraryLeftTurnsNoStatusIntoACallback)
{
    for (bool overlaid : {false, true}) {
        SCOPED_TRACE(overlaid ? "a procedure above the library's" : "the library's on top");
        // SetUp runs once per test, not once per pass of this loop.
        g_statuses.clear();
        HostWindow first;
        HostWindow second;
        ASSERT_EQ(InitializeDShow(first.Handle(), RecordStatus, IgnoreFrame), UVCCAM_OK);
        // Declared after the windows, so it is destroyed before them at the end of each pass.
        std::optional<WindowOverlay> overlay;
        if (overlaid)
            overlay.emplace(first.Handle());
        ASSERT_EQ(InitializeDShow(second.Handle(), RecordStatus, IgnoreFrame), UVCCAM_OK);
        g_iDeviceStatus = UVCCAM_STATUS_PREVIEW_STARTED;

        SendMessageW(first.Handle(), WM_COMMAND, UVCCAM_STATUS_COMMAND_ID, 91);
        EXPECT_TRUE(g_statuses.empty());
        EXPECT_EQ(g_iDeviceStatus.load(), UVCCAM_STATUS_PREVIEW_STARTED);
        ASSERT_EQ(first.Commands().size(), 1u);
        EXPECT_EQ(first.Commands()[0].lParam, 91);
    }
}

TEST_F(HostInitTest, AWindowThatTookOursOutIsSubclassedAgain)
{
    HostWindow window;
    const WNDPROC own = ProcedureOf(window.Handle());
    ASSERT_EQ(InitializeDShow(window.Handle(), RecordStatus, IgnoreFrame), UVCCAM_OK);
    // Takes ours out without telling the library, whose link still names this window. The next
    // call must therefore look at the window's real chain.
    SetWindowLongPtrW(window.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
    ASSERT_EQ(InitializeDShow(window.Handle(), RecordStatus, IgnoreFrame), UVCCAM_OK);
    EXPECT_EQ(ProcedureOf(window.Handle()), DeviceStatusProc);
    SendMessageW(window.Handle(), WM_COMMAND, UVCCAM_STATUS_COMMAND_ID, 4);
    EXPECT_EQ(g_statuses, std::vector<int32_t>{4});
    EXPECT_EQ(window.Commands().size(), 1u);
}

TEST_F(HostInitTest, AWindowOfAnotherProcessCannotBeSubclassed)
{
    // The desktop window belongs to another process (Wine's explorer).
    const HWND foreign = GetDesktopWindow();
    const WNDPROC before = ProcedureOf(foreign);
    // Windows refuses to change the procedure of another process's window, so the call fails after
    // the link and callbacks are stored, leaving "below" null.
    EXPECT_EQ(InitializeDShow(foreign, RecordStatus, IgnoreFrame), UVCCAM_FAILED);
    EXPECT_EQ(ProcedureOf(foreign), before);
    EXPECT_EQ(g_pfnDeviceStatusCallback.load(), RecordStatus); // the callbacks stay stored
    EXPECT_EQ(g_hHostWnd.load()->window, foreign);
    EXPECT_EQ(g_hHostWnd.load()->below, nullptr);
}
