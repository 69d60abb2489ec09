// Opening, previewing and closing the camera as a host does, on the virtual camera.
#include <gtest/gtest.h>

#include <windows.h>
#include <float.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host_window.h"
#include "image_property_record.h"
#include "lifecycle_host.h"
#include "log_capture.h"
#include "uvccam_dll.h"
#include "vcam_fixture.h"

namespace {

// The colours on screen inside the window's client area, as 0xRRGGBB values, read back from the
// display the way a screenshot is taken.
std::vector<uint32_t> ScreenPixels(HWND window)
{
    RECT client = {};
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    const int width = client.right, height = client.bottom;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    std::vector<uint32_t> pixels(static_cast<const uint32_t *>(bits),
                                 static_cast<const uint32_t *>(bits) + width * height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    for (uint32_t &pixel : pixels)
        pixel &= 0xFFFFFF;
    return pixels;
}

// Pure primaries and secondaries of the camera's colour bars found among the pixels.
size_t BarColoursShown(const std::vector<uint32_t> &pixels)
{
    const uint32_t bars[] = {0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF};
    size_t shown = 0;
    for (uint32_t bar : bars)
        shown += std::count(pixels.begin(), pixels.end(), bar) > 1000 ? 1 : 0;
    return shown;
}

// The calling thread's floating-point state: the x87 control word and the exception flags as the
// C runtime reports them, and the SSE control and status register as the processor holds it.
struct FloatingPointControl {
    unsigned x87 = 0;
    unsigned x87Word = 0; // as the unit holds it: the 64-bit C runtime reports no precision
    unsigned flags = 0;
    unsigned sse = 0;
    bool operator==(const FloatingPointControl &) const = default;
};

constexpr unsigned kX87PrecisionBits = 0x300;
constexpr unsigned kX87Precision64 = 0x300;

// 64-bit precision, set on the unit itself: the 64-bit C runtime's _controlfp leaves it alone.
void SetX87Precision64()
{
    uint16_t word = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    word = static_cast<uint16_t>(word | kX87Precision64);
    __asm__ __volatile__("fldcw %0" : : "m"(word));
}

FloatingPointControl ReadFloatingPointControl()
{
    FloatingPointControl control;
    control.x87 = _control87(0, 0);
    uint16_t word = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    control.x87Word = word;
    control.flags = _statusfp();
    __asm__ __volatile__("stmxcsr %0" : "=m"(control.sse));
    return control;
}

std::ostream &operator<<(std::ostream &out, const FloatingPointControl &control)
{
    return out << std::hex << "x87 " << control.x87 << " (word " << control.x87Word << "), flags "
               << control.flags << ", sse " << control.sse;
}

using DeviceLifecycle = LifecycleHost;

} // namespace

TEST_F(DeviceLifecycle, PreviewStartsStopsAndReportsInOrder)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_EQ(Open(camera), -1);
    EXPECT_EQ(Open(camera), -1); // a second open leaves the first alone

    EXPECT_EQ(Stop(), -4);
    EXPECT_TRUE(g_statuses.empty());

    ASSERT_EQ(Start(), 0);
    EXPECT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) >= 5; }));
    EXPECT_EQ(Start(), 0); // the graph is run again, and the host hears it again
    EXPECT_EQ(VcamStreamingThreads(camera.path.c_str(), VCAM_PIN_CAPTURE), 1);
    EXPECT_EQ(Stop(), 0);
    EXPECT_EQ(g_statuses, (std::vector<int32_t>{3, 3, 4}));

    // Stopped means no more frames: the camera's streaming thread has ended.
    EXPECT_EQ(VcamStreamingThreads(camera.path.c_str(), VCAM_PIN_CAPTURE), 0);

    EXPECT_EQ(Close(), 0);
    EXPECT_EQ(Close(), -2);
    EXPECT_EQ(Start(), -2);
    EXPECT_EQ(Stop(), -2);
}

TEST_F(DeviceLifecycle, ThePreviewIsDrawnIntoTheHostWindow)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_EQ(Open(camera), -1);
    // Other test programs share the display: keep this window above theirs.
    SetWindowPos(window.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(BarColoursShown(ScreenPixels(window.Handle())), 0u);
    ASSERT_EQ(Start(), 0);
    // The colour bars of the test pattern appear on screen inside the host window.
    EXPECT_TRUE(PumpUntil([&] { return BarColoursShown(ScreenPixels(window.Handle())) >= 5; }));
    EXPECT_EQ(Stop(), 0);
}

TEST_F(DeviceLifecycle, ThePreviewIsDrawnAgainAfterAFormatChange)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_EQ(Open(camera), -1);
    SetWindowPos(window.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_EQ(Start(), 0);
    ASSERT_TRUE(PumpUntil([&] { return BarColoursShown(ScreenPixels(window.Handle())) >= 5; }));

    // A still format rebuilds the whole graph while the preview stays in the one format Wine's
    // renderer draws; the test pattern moves, so what is on screen changes only while frames are
    // drawn anew.
    for (const ImageProperty &still : {Record("MJPG", 640, 480, 15), Record("MJPG", 1280, 720, 15)}) {
        ASSERT_EQ(UVCCAM_FN(dll, SetImageProperty)(1, &still), 0);
        const std::vector<uint32_t> afterChange = ScreenPixels(window.Handle());
        EXPECT_TRUE(PumpUntil([&] {
            const std::vector<uint32_t> now = ScreenPixels(window.Handle());
            return now != afterChange && BarColoursShown(now) >= 5;
        }));
    }
    EXPECT_EQ(Stop(), 0);
}

TEST_F(DeviceLifecycle, TheHostsFloatingPointControlIsTheSameAfterEveryExport)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    // A host that computes in 64-bit precision, with a rounding mode of its own, and reads the
    // exception flags of its own arithmetic.
    const FloatingPointControl original = ReadFloatingPointControl();
    _controlfp(_PC_64, _MCW_PC);
    _controlfp(_RC_DOWN, _MCW_RC);
    SetX87Precision64();
    _clearfp();
    volatile double one = 1.0;
    volatile double third = one / 3.0; // inexact
    (void)third;
    const FloatingPointControl host = ReadFloatingPointControl();
    ASSERT_EQ(host.x87Word & kX87PrecisionBits, kX87Precision64);
    constexpr unsigned kInexact = 0x00000001; // _SW_INEXACT, which MinGW-w64's float.h lacks
    ASSERT_EQ(host.flags, kInexact);

    // Nothing kept from the tests before: the first open makes its presenter and Direct3D device
    // on this thread; after the listing further down one is made on the library's thread instead.
    ASSERT_EQ(UVCCAM_FN(dll, DeinitializeDShow)(), 0);
    ASSERT_EQ(UVCCAM_FN(dll, InitializeDShow)(window.Handle(), RecordStatus, IgnoreFrame), 0);
    ASSERT_EQ(ReadFloatingPointControl(), host);

    const ImageProperty still = Record("MJPG", 1280, 720, 15);
    int32_t count = 0;
    const struct {
        const char *name;
        std::function<void()> call;
    } exports[] = {
        {"InitializeDevice", [&] { EXPECT_EQ(Open(camera), -1); }},
        {"StartPreview", [&] { EXPECT_EQ(Start(), 0); }},
        {"SetImageProperty", [&] { EXPECT_EQ(UVCCAM_FN(dll, SetImageProperty)(1, &still), 0); }},
        {"DeinitializeDevice", [&] { EXPECT_EQ(Close(), 0); }},
        {"InitializeDevice again", [&] { EXPECT_EQ(Open(camera), -1); }},
        {"DeinitializeDevice again", [&] { EXPECT_EQ(Close(), 0); }},
        {"DeinitializeDShow", [&] { EXPECT_EQ(UVCCAM_FN(dll, DeinitializeDShow)(), 0); }},
        {"InitializeDShow",
         [&] {
             EXPECT_EQ(UVCCAM_FN(dll, InitializeDShow)(window.Handle(), RecordStatus, IgnoreFrame),
                       0);
         }},
        {"GetAvailableDevices",
         [&] { UVCCAM_FN(dll, ReleaseDeviceList)(UVCCAM_FN(dll, GetAvailableDevices)(&count)); }},
        {"InitializeDevice after the listing", [&] { EXPECT_EQ(Open(camera), -1); }},
        {"DeinitializeDevice after the listing", [&] { EXPECT_EQ(Close(), 0); }},
    };
    for (const auto &e : exports) {
        SCOPED_TRACE(e.name);
        e.call();
        EXPECT_EQ(ReadFloatingPointControl(), host);
    }
    _control87(original.x87, _MCW_PC | _MCW_RC);
    const uint16_t originalWord = static_cast<uint16_t>(original.x87Word);
    __asm__ __volatile__("fldcw %0" : : "m"(originalWord));
    _clearfp();
}

TEST_F(DeviceLifecycle, ClosingDuringPreviewStopsItFirst)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_EQ(Open(camera), -1);
    ASSERT_EQ(Start(), 0);
    LogCapture log;
    EXPECT_EQ(Close(), 0);
    EXPECT_EQ(g_statuses, (std::vector<int32_t>{3, 4}));
    EXPECT_TRUE(log.Contains(L"DeInitDShow....\r\n"));
    EXPECT_TRUE(log.Contains(L"StopPreview stop success \r\n"));
    EXPECT_EQ(Close(), -2);
}

TEST_F(DeviceLifecycle, AnUnknownPathLeavesTheLibraryClosed)
{
    devices.Add(VCAM_MODEL_SUPPORTED);
    EXPECT_EQ(UVCCAM_FN(dll, InitializeDevice)("\\\\?\\usb#vid_ffff&pid_ffff#nothing"), 0);
    EXPECT_EQ(Close(), -2);
}

TEST_F(DeviceLifecycle, ACameraWithoutAStillPinPreviews)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_NO_STILL_PIN);
    ASSERT_EQ(Open(camera), -1);
    ASSERT_EQ(Start(), 0);
    EXPECT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) >= 3; }));
    EXPECT_EQ(Close(), 0);
}

TEST_F(DeviceLifecycle, ACameraWhoseExtensionUnitCannotOpenStillPreviews)
{
    // The capture filter answers no kernel-streaming topology: no vendor node can be found.
    const IID topologyInfo = {0x720D4AC0, 0x7533, 0x11D0, {0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}};
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    VcamFailInterface(camera.id, topologyInfo, 1);
    EXPECT_EQ(Open(camera), 0);  // open, without the vendor controls
    EXPECT_EQ(Open(camera), -1); // a second open finds it open
    ASSERT_EQ(Start(), 0);
    EXPECT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) >= 3; }));
    uint8_t value = 0;
    EXPECT_EQ(UVCCAM_FN(dll, GetBrightness)(&value, &value, &value, &value, &value), -1);
    EXPECT_EQ(Close(), 0);
    EXPECT_EQ(g_statuses, (std::vector<int32_t>{3, 4}));
    VcamFailInterface(camera.id, topologyInfo, 0);
}

TEST_F(DeviceLifecycle, APresenterMadeAheadDrawsTheFirstPreview)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    // A host's first start: nothing kept from the tests before. The listing finds the camera and
    // the presenter is made on the library's thread; the open takes it, waiting for it if need be.
    ASSERT_EQ(UVCCAM_FN(dll, DeinitializeDShow)(), 0);
    ASSERT_EQ(UVCCAM_FN(dll, InitializeDShow)(window.Handle(), RecordStatus, IgnoreFrame), 0);
    int32_t count = 0;
    DeviceListEntry *list = UVCCAM_FN(dll, GetAvailableDevices)(&count);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(count, 1);
    UVCCAM_FN(dll, ReleaseDeviceList)(list);
    ASSERT_EQ(Open(camera), -1);
    SetWindowPos(window.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_EQ(Start(), 0);
    EXPECT_TRUE(PumpUntil([&] { return BarColoursShown(ScreenPixels(window.Handle())) >= 5; }));
    EXPECT_EQ(Stop(), 0);
    EXPECT_EQ(Close(), 0);
}

TEST_F(DeviceLifecycle, AStandingCameraIsServedToThisProcessToo)
{
    // The demo's camera: an entry any process's virtual camera serves with state of its own.
    wchar_t path[512] = {};
    ASSERT_EQ(VcamAddStandingDevice(VCAM_MODEL_SUPPORTED, nullptr, L"Standing", path, 512), 0);
    const VcamDevice camera{-1, path};
    ASSERT_EQ(Open(camera), -1);
    FirmwareVersion version = {};
    EXPECT_EQ(UVCCAM_FN(dll, GetFirmwareVersion)(&version), 0);
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(Close(), 0);
    EXPECT_EQ(g_statuses, (std::vector<int32_t>{3, 4}));
}
