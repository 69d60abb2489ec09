// The kept presenter with Wine's real renderer and the virtual camera: made ahead on the library's
// thread it serves the host thread's graph, the close keeps it for the next open and
// DeinitializeDShow lets it go, and one whose Direct3D device was lost is replaced at the open.
#include <gtest/gtest.h>

#include <windows.h>
#include <d3d9.h>
#include <dxva2api.h>
#include <evr.h>

#include <cstdint>

#include "camera.h"
#include "floating_point_state.h"
#include "graph_objects.h"
#include "host_window.h"
#include "kept_presenters.h"
#include "media_foundation.h"
#include "open_camera_fixture.h"
#include "uvccam.h"
#include "vcam_fixture.h"

namespace {

// The presenter behind the renderer's display control, as one identity.
ComPtr<IMFVideoPresenter> RenderersPresenter()
{
    ComPtr<IMFVideoPresenter> presenter;
    if (DefaultCamera().pDisplayControl)
        DefaultCamera().pDisplayControl.As(&presenter);
    return presenter;
}

// The references others hold on an object, the caller's included.
ULONG References(IUnknown *object)
{
    object->AddRef();
    return object->Release();
}

// The x87 precision control, read from the unit itself (the C runtime of the 64-bit flavour
// reports none): 3 is 64 bits, 0 is 24.
constexpr uint16_t kPrecisionBits = 0x300;
constexpr uint16_t kPrecision64 = 0x300;

unsigned X87Precision()
{
    return FloatingPointState::Read().x87ControlWord & kPrecisionBits;
}

void SetX87Precision(uint16_t precision)
{
    FloatingPointState state = FloatingPointState::Read();
    state.x87ControlWord =
        static_cast<uint16_t>((state.x87ControlWord & ~kPrecisionBits) | precision);
    state.Write();
}

// Makes the presenter's Direct3D device need a reset, as a display change does to a device that
// is not of the extended kind: a reset the device cannot complete leaves it so.
HRESULT LoseTheDevice(IMFVideoPresenter *presenter)
{
    ComPtr<IDirect3DDeviceManager9> manager;
    HRESULT hr = MfGetService(presenter, MR_VIDEO_ACCELERATION_SERVICE, IID_PPV_ARGS(&manager));
    if (FAILED(hr))
        return hr;
    HANDLE handle = nullptr;
    if (FAILED(hr = manager->OpenDeviceHandle(&handle)))
        return hr;
    ComPtr<IDirect3DDevice9> device;
    if (SUCCEEDED(hr = manager->LockDevice(handle, &device, TRUE))) {
        D3DPRESENT_PARAMETERS parameters = {};
        parameters.Windowed = TRUE;
        parameters.SwapEffect = D3DSWAPEFFECT_COPY;
        parameters.hDeviceWindow = GetDesktopWindow();
        device->Reset(&parameters);
        hr = device->TestCooperativeLevel();
        manager->UnlockDevice(handle, FALSE);
    }
    manager->CloseDeviceHandle(handle);
    return hr;
}

class KeptPresenter : public OpenCameraFixture {
protected:
    void SetUp() override
    {
        OpenCameraFixture::SetUp();
        // Nothing kept from the tests before: this test's presenters are its own.
        EndKeepingPresenters();
        KeepPresenters();
    }

    bool Previews(const VcamDevice &camera)
    {
        if (StartPreview() != 0)
            return false;
        const LONG before = camera.FramesDelivered(VCAM_PIN_CAPTURE);
        return PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) >= before + 3; });
    }
};

} // namespace

TEST_F(KeptPresenter, MadeAheadItServesTheHostThreadsGraphAndSparesItsFloatingPointState)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    // A host that computes in 64-bit precision; making a Direct3D device sets the making thread's
    // to 24 bits.
    const FloatingPointState original = FloatingPointState::Read();
    SetX87Precision(kPrecision64);

    MakePresenterAhead();
    ASSERT_TRUE(PumpUntil([] {
        const KeptPresenterCounts counts = CountKeptPresenters();
        return !counts.making && counts.idle == 1;
    }));
    ComPtr<IMFVideoPresenter> ahead = TakePresenter();
    ASSERT_TRUE(ahead);
    EXPECT_EQ(X87Precision(), kPrecision64);
    IMFVideoPresenter *const madeAhead = ahead.Get();
    GiveBackPresenter(std::move(ahead));

    // The open takes it for the renderer in this thread's graph, which streams with it (the
    // host-level test sees its frames on screen).
    ASSERT_EQ(Open(camera), -1);
    EXPECT_EQ(RenderersPresenter().Get(), madeAhead);
    EXPECT_EQ(CountKeptPresenters().idle, 0);
    EXPECT_TRUE(Previews(camera));
    EXPECT_EQ(DeinitializeDevice(), 0);

    // Made on this thread instead, it leaves this thread's precision changed.
    EndKeepingPresenters();
    ComPtr<IMFVideoPresenter> here = TakePresenter();
    ASSERT_TRUE(here);
    EXPECT_NE(X87Precision(), kPrecision64);
    GiveBackPresenter(std::move(here));
    original.Write();
}

TEST_F(KeptPresenter, TheCloseKeepsItForTheNextOpenAndDeinitializeDShowLetsGo)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_EQ(Open(camera), -1);
    const ComPtr<IMFVideoPresenter> first = RenderersPresenter();
    ASSERT_TRUE(first);
    ASSERT_EQ(DeinitializeDevice(), 0);
    EXPECT_EQ(CountKeptPresenters().idle, 1);

    ASSERT_EQ(Open(camera), -1);
    EXPECT_EQ(RenderersPresenter().Get(), first.Get());
    EXPECT_TRUE(Previews(camera));
    ASSERT_EQ(DeinitializeDevice(), 0);

    // The library's reference goes at DeinitializeDShow. (Wine's renderer keeps one of its own
    // for each connection after the first, through a sample allocator it never frees; this test
    // makes none.)
    const ULONG kept = References(first.Get());
    ASSERT_EQ(DeinitializeDShow(), 0);
    EXPECT_EQ(References(first.Get()), kept - 1);
    EXPECT_EQ(CountKeptPresenters().idle, 0);

    // Without InitializeDShow an open's presenter goes with its close.
    ASSERT_EQ(Open(camera), -1);
    const ComPtr<IMFVideoPresenter> unkept = RenderersPresenter();
    ASSERT_TRUE(unkept);
    EXPECT_NE(unkept.Get(), first.Get());
    ASSERT_EQ(DeinitializeDevice(), 0);
    EXPECT_EQ(References(unkept.Get()), 1u);
}

TEST_F(KeptPresenter, OneWhoseDeviceWasLostIsReplacedAtTheOpen)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_EQ(Open(camera), -1);
    const ComPtr<IMFVideoPresenter> lost = RenderersPresenter();
    ASSERT_TRUE(lost);
    ASSERT_EQ(DeinitializeDevice(), 0);

    ASSERT_EQ(LoseTheDevice(lost.Get()), D3DERR_DEVICENOTRESET);
    EXPECT_TRUE(PresenterDeviceLost(lost.Get()));
    ASSERT_EQ(Open(camera), -1);
    EXPECT_NE(RenderersPresenter().Get(), lost.Get());
    EXPECT_TRUE(Previews(camera));
    ASSERT_EQ(DeinitializeDevice(), 0);
    EXPECT_EQ(References(lost.Get()), 1u); // the library let go of it
}
