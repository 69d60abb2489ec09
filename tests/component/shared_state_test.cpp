// State that outlives one call: the published host window and its procedure, the end of the
// device notifications, the open camera's moniker, and what a failed open leaves behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "device_notifications.h"
#include "graph_objects.h"
#include "host_window.h"
#include "host_window_proc.h"
#include "library_state.h"
#include "log_capture.h"
#include "platform_extras.h"
#include "uvccam.h"
#include "vcam_fixture.h"

namespace {

void __cdecl IgnoreStatus(int32_t *) {}
void __cdecl IgnoreFrame(unsigned char *, int32_t *) {}

std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

// A window procedure of its own for a second host window.
LRESULT CALLBACK SecondWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

class SharedState : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_graphPlatform = kSystemGraphPlatform;
        ASSERT_EQ(InitializeDShow(window.Handle(), IgnoreStatus, IgnoreFrame), 0);
    }
    void TearDown() override
    {
        DeinitializeDevice();
        g_graphPlatform = kSystemGraphPlatform;
    }
    int32_t Open(const VcamDevice &camera) { return InitializeDevice(Narrow(camera.path).c_str()); }

    VcamDevices devices;
    HostWindow window;
};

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
    ASSERT_TRUE(g_pDeviceMoniker);
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(g_pDeviceMoniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag)), S_OK);
    VARIANT path;
    VariantInit(&path);
    ASSERT_EQ(bag->Read(L"DevicePath", &path, nullptr), S_OK);
    EXPECT_EQ(std::wstring(path.bstrVal), camera.path);
    VariantClear(&path);
    EXPECT_EQ(DeinitializeDevice(), 0);
    EXPECT_FALSE(g_pDeviceMoniker);
}

namespace {
// The class whose creation fails, with its failure.
CLSID g_refusedClass = CLSID_NULL;
HRESULT RefusingOneClass(REFCLSID clsid, DWORD context, REFIID iid, void **object)
{
    if (IsEqualCLSID(clsid, g_refusedClass))
        return REGDB_E_CLASSNOTREG;
    return kSystemGraphPlatform.createInstance(clsid, context, iid, object);
}
} // namespace

// After a failed construction or wiring nothing of the camera stays alive, so the host can
// open it again, or another one.
TEST_F(SharedState, AFailedOpenLetsGoOfTheCamera)
{
    struct Case {
        const char *name;
        CLSID refused;
        const wchar_t *failureLine;
    };
    const Case cases[] = {
        {"the renderer cannot be made", CLSID_EnhancedVideoRenderer,
         L"InitCapFilters Failed....\r\n"},
        {"the grabber cannot be made", CLSID_SampleGrabber, L"BuildPreviewGraph Failed....\r\n"},
    };
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    const LONG objectsBefore = VcamLiveObjects();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_refusedClass = c.refused;
        g_graphPlatform.createInstance = RefusingOneClass;
        LogCapture log;
        EXPECT_EQ(Open(camera), 0);
        EXPECT_TRUE(log.Contains(c.failureLine));
        EXPECT_EQ(VcamLiveObjects(), objectsBefore);
        EXPECT_FALSE(g_pCaptureFilter || g_pGraph || g_pVideoRenderer || g_pNullRenderer ||
                     g_pGrabberFilter || g_pCameraCapturePin || g_pStillCapturePin);
        EXPECT_EQ(DeinitializeDevice(), -2);
        g_graphPlatform = kSystemGraphPlatform;
        EXPECT_EQ(Open(camera), -1);
        EXPECT_EQ(DeinitializeDevice(), 0);
    }
}
