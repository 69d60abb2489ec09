// Benchmark (not a test): several cameras through camera handles.
//   cameras_bench [seconds per measurement, default 3]
// - vendor calls a second (CameraGetVendorControl of the brightness range, a SET and a GET on the
//   wire each) on 1, 2 and 4 cameras, one thread per camera, and how that scales against one;
// - open to first frame of a camera (OpenCamera, a frames subscription, CameraStartPreview, the
//   first frame in the callback), alone and while another camera streams (medians of 5), each
//   without InitializeDShow and with the presenters it keeps; the virtual camera keeps its
//   sensor's start-up delay.
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_timing.h"
#include "uvccam.h"
#include "vcam_control.h"

namespace {

void __cdecl IgnoreStatus(int32_t *) {}
void __cdecl IgnoreStill(unsigned char *, int32_t *) {}

struct Device {
    int id = -1;
    std::string path;
};

std::vector<Device> AddDevices(int count)
{
    std::vector<Device> devices;
    for (int i = 0; i < count; ++i) {
        wchar_t path[512] = {};
        Device device;
        device.id = VcamAddDevice(VCAM_MODEL_SUPPORTED, nullptr, nullptr, path, 512);
        device.path.assign(path, path + std::wcslen(path));
        devices.push_back(device);
    }
    return devices;
}

// Vendor calls a second over all cameras, each camera called from a thread of its own.
double VendorCallsPerSecond(const std::vector<Device> &devices, int cameras, int seconds)
{
    std::vector<CameraHandle> handles(static_cast<size_t>(cameras), nullptr);
    for (int i = 0; i < cameras; ++i) {
        if (OpenCamera(devices[i].path.c_str(), nullptr, nullptr, nullptr, nullptr, &handles[i]) !=
            UVCCAM_OK) {
            std::printf("camera %d would not open\n", i);
            return 0;
        }
    }
    std::atomic<bool> go{false}, stop{false};
    std::vector<uint64_t> calls(static_cast<size_t>(cameras), 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < cameras; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load())
                Sleep(0);
            int32_t values[5];
            while (!stop.load()) {
                if (CameraGetVendorControl(handles[i], UVCCAM_VENDOR_BRIGHTNESS, values) == 5)
                    ++calls[i];
            }
        });
    }
    const int64_t start = NowTicks();
    go = true;
    Sleep(static_cast<DWORD>(seconds) * 1000);
    stop = true;
    const int64_t elapsedUs = TicksToUs(NowTicks() - start);
    for (std::thread &thread : threads)
        thread.join();
    for (CameraHandle handle : handles)
        CloseCamera(handle);
    uint64_t total = 0;
    for (uint64_t n : calls)
        total += n;
    return elapsedUs > 0 ? static_cast<double>(total) * 1e6 / static_cast<double>(elapsedUs) : 0;
}

struct FirstFrame {
    std::atomic<int64_t> at{0};
};

void UVCCAM_CALL MarkFirstFrame(void *context, const PreviewFrameInfo *, const unsigned char *)
{
    auto &first = *static_cast<FirstFrame *>(context);
    int64_t none = 0;
    first.at.compare_exchange_strong(none, NowTicks());
}

// Open to first frame of the camera, in ms (-1 when it did not come in 10 s), and of that the
// OpenCamera call's own part.
int64_t OpenToFirstFrame(const Device &device, HWND window, int64_t &openMs)
{
    FirstFrame first;
    CameraHandle handle = nullptr;
    const int64_t start = NowTicks();
    if (OpenCamera(device.path.c_str(), window, nullptr, nullptr, nullptr, &handle) != UVCCAM_OK)
        return -1;
    openMs = MsSince(start);
    CameraSubscribeFrames(handle, MarkFirstFrame, &first, UVCCAM_FRAMES_NATIVE,
                          UVCCAM_FRAMES_LATEST, 1);
    CameraStartPreview(handle);
    while (first.at.load() == 0 && MsSince(start) < 10000) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        Sleep(1);
    }
    const int64_t at = first.at.load();
    CloseCamera(handle);
    return at == 0 ? -1 : TicksToUs(at - start) / 1000;
}

struct OpenTimes {
    int64_t toFirstFrame = -1;
    int64_t open = -1;
};

OpenTimes MedianOpenToFirstFrame(const Device &device, HWND window)
{
    std::vector<int64_t> times, opens;
    for (int round = 0; round < 5; ++round) {
        int64_t openMs = -1;
        times.push_back(OpenToFirstFrame(device, window, openMs));
        opens.push_back(openMs);
    }
    return {Median(times), Median(opens)};
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    VcamRegisterServer();
    VcamRemoveAllDevices();
    const std::vector<Device> devices = AddDevices(4);
    for (const Device &device : devices) {
        if (device.id < 0) {
            std::printf("no virtual camera\n");
            return 1;
        }
    }
    std::printf("cameras_bench: %d s a measurement, %zu-bit\n", seconds, sizeof(void *) * 8);

    const double one = VendorCallsPerSecond(devices, 1, seconds);
    for (int cameras : {1, 2, 4}) {
        const double rate = cameras == 1 ? one : VendorCallsPerSecond(devices, cameras, seconds);
        std::printf("vendor calls, %d camera%s, a thread each: %8.0f calls/s, %.2fx one camera\n",
                    cameras, cameras == 1 ? " " : "s", rate, one > 0 ? rate / one : 0.0);
    }

    // The sensor's start-up delay stays as the virtual camera has it (a real sensor's start).
    HWND windows[2];
    for (int i = 0; i < 2; ++i) // side by side, for a look at both previews
        windows[i] = CreateWindowExW(0, L"STATIC", L"cameras_bench",
                                     WS_OVERLAPPEDWINDOW | WS_VISIBLE, 340 * i, 0, 320, 240,
                                     nullptr, nullptr, nullptr, nullptr);
    for (const bool kept : {false, true}) {
        // InitializeDShow keeps the renderers' presenters (one per camera that renders).
        if (kept && InitializeDShow(windows[0], IgnoreStatus, IgnoreStill) != UVCCAM_OK) {
            std::printf("InitializeDShow failed\n");
            break;
        }
        const char *const how = kept ? "presenters kept (after InitializeDShow)"
                                     : "no InitializeDShow (each open makes its presenter)";
        const OpenTimes alone = MedianOpenToFirstFrame(devices[1], windows[1]);
        CameraHandle streaming = nullptr;
        OpenTimes beside;
        if (OpenCamera(devices[0].path.c_str(), windows[0], nullptr, nullptr, nullptr,
                       &streaming) == UVCCAM_OK &&
            CameraStartPreview(streaming) == UVCCAM_OK) {
            Sleep(500);
            beside = MedianOpenToFirstFrame(devices[1], windows[1]);
        }
        CloseCamera(streaming);
        std::printf("%s:\n", how);
        std::printf("  open -> first frame, second camera alone:             %lld ms (OpenCamera %lld ms)\n",
                    static_cast<long long>(alone.toFirstFrame), static_cast<long long>(alone.open));
        std::printf("  open -> first frame, second camera while one streams: %lld ms (OpenCamera %lld ms)\n",
                    static_cast<long long>(beside.toFirstFrame), static_cast<long long>(beside.open));
    }
    DeinitializeDShow();
    VcamRemoveAllDevices();
    return 0;
}
