// State that outlives one call: the published host window and its procedure, the end of the
// device notifications, the open camera's moniker.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "camera.h"
#include "device_notifications.h"
#include "host_window_proc.h"
#include "library_state.h"
#include "open_camera_fixture.h"

namespace {

// A window procedure of its own for a second host window.
LRESULT CALLBACK SecondWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

using SharedState = OpenCameraFixture;

} // namespace

// Another thread reads the host window and the procedure below the library's while the host moves
// the library between two windows: it always finds a window with its own procedure.
TEST_F(SharedState, AReaderNeverSeesOneWindowWithAnotherWindowsProcedure)
{
    HostWindow second;
    SetWindowLongPtrW(second.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SecondWindowProc));
    const WNDPROC firstOwn = g_hHostWnd.load()->below; // the fixture subclassed the first window
    ASSERT_EQ(SubclassHostWindow(second.Handle()), 0);
    const WNDPROC secondOwn = g_hHostWnd.load()->below;
    ASSERT_NE(firstOwn, nullptr);
    ASSERT_NE(secondOwn, nullptr);
    ASSERT_NE(firstOwn, secondOwn);

    std::atomic<bool> done{false};
    std::atomic<int> mixed{0}, reads{0};
    std::thread reader([&] {
        while (!done.load()) {
            const HostWindowLink *link = g_hHostWnd.load();
            if ((link->window == window.Handle() && link->below != firstOwn) ||
                (link->window == second.Handle() && link->below != secondOwn))
                ++mixed;
            ++reads;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        SubclassHostWindow(i % 2 == 0 ? window.Handle() : second.Handle());
    }
    done = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(mixed.load(), 0);
    ASSERT_EQ(SubclassHostWindow(window.Handle()), 0);
}

// DeinitializeDShow before the notification thread came to register: no registration is made.
TEST_F(SharedState, NotificationsEndedBeforeTheRegistrationStayEnded)
{
    HostWindow listener;
    ASSERT_EQ(DeinitializeDShow(), 0);
    EXPECT_FALSE(DeviceNotificationsRegistered());
    RegisterDeviceNotifications(listener.Handle());
    EXPECT_FALSE(DeviceNotificationsRegistered());
    // InitializeDShow left COM once; the fixture's own call is balanced again here.
    ASSERT_EQ(InitializeDShow(window.Handle(), IgnoreStatus, IgnoreFrame), 0);
}

// A listing after the open lets go of the selection's moniker; the open camera's stays usable.
TEST_F(SharedState, TheOpenCamerasMonikerOutlivesALaterListing)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_EQ(Open(camera), -1);
    int32_t count = 0;
    DeviceListEntry *list = GetAvailableDevices(&count);
    ASSERT_NE(list, nullptr);
    free(list);
    ASSERT_TRUE(DefaultCamera().pDeviceMoniker);
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(DefaultCamera().pDeviceMoniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag)), S_OK);
    VARIANT path;
    VariantInit(&path);
    ASSERT_EQ(bag->Read(L"DevicePath", &path, nullptr), S_OK);
    EXPECT_EQ(std::wstring(path.bstrVal), camera.path);
    VariantClear(&path);
    EXPECT_EQ(DeinitializeDevice(), 0);
    EXPECT_FALSE(DefaultCamera().pDeviceMoniker);
}

