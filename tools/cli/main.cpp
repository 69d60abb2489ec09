// uvccam.exe: a command-line host of uvccam.dll.
//   uvccam list                       the attached supported cameras
//   uvccam info [index]               open one, print firmware version and unique identifier
//   uvccam preview [index] [seconds]  preview in a window
//   uvccam demo <folder>              list, open, info, formats, preview, still, close
//                                     (writes <folder>\still.jpg and <folder>\preview.ready)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "uvccam.h"

namespace {

struct Camera {
    std::string name;
    std::string path;
};

std::vector<Camera> ListCameras()
{
    std::vector<Camera> cameras;
    int32_t count = 0;
    DeviceListEntry *list = GetAvailableDevices(&count);
    if (list == nullptr)
        return cameras;
    for (int32_t i = 0; i < count; ++i)
        cameras.push_back({list[i].friendlyName, list[i].devicePath});
    std::free(list); // the list belongs to the host
    return cameras;
}

volatile LONG g_lastStatus = UVCCAM_STATUS_NO_DEVICE_EVENT;
void __cdecl OnStatus(int32_t *status)
{
    g_lastStatus = *status;
    std::printf("  status %d\n", static_cast<int>(*status));
}

std::vector<unsigned char> g_still;
volatile LONG g_stillArrived = 0;
void __cdecl OnFrame(unsigned char *image, int32_t *length)
{
    // Runs on the still branch's streaming thread; keep only the first still.
    if (InterlockedCompareExchange(&g_stillArrived, 1, 0) == 0)
        g_still.assign(image, image + *length);
}

// Runs the host window's messages for a while: the preview and the status messages need them.
void Pump(DWORD ms)
{
    const ULONGLONG end = GetTickCount64() + ms;
    while (GetTickCount64() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

HWND CreateHostWindow()
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"uvccamHostWindow";
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"uvccam preview",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 660, 520, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    Pump(50);
    return window;
}

bool Open(const std::vector<Camera> &cameras, size_t index)
{
    if (index >= cameras.size()) {
        std::printf("no camera %u (%u listed)\n", static_cast<unsigned>(index),
                    static_cast<unsigned>(cameras.size()));
        return false;
    }
    const int32_t opened = InitializeDevice(cameras[index].path.c_str());
    if (opened == UVCCAM_DEVICE_READY) {
        std::printf("opened %s\n", cameras[index].name.c_str());
        return true;
    }
    // 0 with the device open: the camera works without its extension unit.
    if (StartPreview() != UVCCAM_NO_DEVICE) {
        StopPreview();
        std::printf("opened %s (no extension unit)\n", cameras[index].name.c_str());
        return true;
    }
    std::printf("could not open %s\n", cameras[index].name.c_str());
    return false;
}

void PrintInfo()
{
    FirmwareVersion version = {};
    if (GetFirmwareVersion(&version) == UVCCAM_OK)
        std::printf("firmware %d.%d.%d.%d\n", static_cast<int>(version.major),
                    static_cast<int>(version.minor), static_cast<int>(version.revision),
                    static_cast<int>(version.build));
    else
        std::printf("firmware version not available\n");
    wchar_t id[UVCCAM_UNIQUE_ID_BUFFER] = {};
    if (GetUniqueID(id) == UVCCAM_OK)
        std::printf("unique id %ls\n", id);
    else
        std::printf("unique id not available\n");
}

void PrintFormats(int32_t stillPin)
{
    const int32_t count = GetImageProperty(stillPin, nullptr);
    if (count <= 0) {
        std::printf("%s pin: no formats\n", stillPin ? "still" : "video");
        return;
    }
    std::vector<ImageProperty> formats(static_cast<size_t>(count));
    if (GetImageProperty(stillPin, formats.data()) != UVCCAM_OK)
        return;
    std::printf("%s pin: %d format(s)\n", stillPin ? "still" : "video", static_cast<int>(count));
    // The library names MJPG, YUY2 and UYVY; other formats (RGB32 here) come without a name.
    for (const ImageProperty &format : formats)
        std::printf("  %-4.4s %4d x %-4d %3d fps\n", format.format[0] ? format.format : "----",
                    static_cast<int>(format.width),
                    static_cast<int>(format.height), static_cast<int>(format.frameRate));
    ImageProperty current = {};
    if (GetCurrentImageProperty(stillPin, &current) == UVCCAM_OK)
        std::printf("  current: %-4.4s %d x %d %d fps\n", current.format[0] ? current.format : "----",
                    static_cast<int>(current.width), static_cast<int>(current.height),
                    static_cast<int>(current.frameRate));
}

// Triggers one still and waits for it (pumping the host window), then writes it to path.
bool CaptureStill(const std::string &path)
{
    InterlockedExchange(&g_stillArrived, 0);
    if (CaptureStillFrame() != UVCCAM_OK) {
        std::printf("still capture not available\n");
        return false;
    }
    const ULONGLONG deadline = GetTickCount64() + 5000;
    while (InterlockedCompareExchange(&g_stillArrived, 0, 0) == 0 && GetTickCount64() < deadline)
        Pump(20);
    if (InterlockedCompareExchange(&g_stillArrived, 0, 0) == 0) {
        std::printf("no still arrived\n");
        return false;
    }
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::fwrite(g_still.data(), 1, g_still.size(), file);
    std::fclose(file);
    std::printf("still: %u bytes -> %s\n", static_cast<unsigned>(g_still.size()), path.c_str());
    return true;
}

int List()
{
    const std::vector<Camera> cameras = ListCameras();
    std::printf("%u camera(s)\n", static_cast<unsigned>(cameras.size()));
    for (size_t i = 0; i < cameras.size(); ++i)
        std::printf("  [%u] %s\n      %s\n", static_cast<unsigned>(i), cameras[i].name.c_str(),
                    cameras[i].path.c_str());
    return 0;
}

int Info(size_t index)
{
    HWND window = CreateHostWindow();
    if (InitializeDShow(window, OnStatus, OnFrame) != UVCCAM_OK)
        return 1;
    if (!Open(ListCameras(), index))
        return 1;
    PrintInfo();
    DeinitializeDevice();
    DeinitializeDShow();
    return 0;
}

int Preview(size_t index, DWORD seconds, const char *readyFile)
{
    HWND window = CreateHostWindow();
    if (InitializeDShow(window, OnStatus, OnFrame) != UVCCAM_OK)
        return 1;
    if (!Open(ListCameras(), index))
        return 1;
    if (StartPreview() != UVCCAM_OK) {
        std::printf("preview failed\n");
        DeinitializeDevice();
        return 1;
    }
    std::printf("previewing for %u s\n", static_cast<unsigned>(seconds));
    std::fflush(stdout);
    Pump(1000);
    if (readyFile != nullptr) {
        // Tells a watching script that the preview is on screen now.
        if (FILE *ready = std::fopen(readyFile, "w"))
            std::fclose(ready);
    }
    Pump(seconds * 1000);
    StopPreview();
    DeinitializeDevice();
    DeinitializeDShow();
    return 0;
}

int Demo(const std::string &folder)
{
    List();
    HWND window = CreateHostWindow();
    if (InitializeDShow(window, OnStatus, OnFrame) != UVCCAM_OK) {
        std::printf("InitializeDShow failed\n");
        return 1;
    }
    if (!Open(ListCameras(), 0))
        return 1;
    PrintInfo();
    PrintFormats(0);
    PrintFormats(1);
    if (StartPreview() != UVCCAM_OK) {
        std::printf("preview failed\n");
        DeinitializeDevice();
        return 1;
    }
    std::printf("previewing\n");
    std::fflush(stdout);
    Pump(1500);
    const std::string ready = folder + "\\preview.ready";
    if (FILE *marker = std::fopen(ready.c_str(), "w"))
        std::fclose(marker);
    CaptureStill(folder + "\\still.jpg");
    Pump(2000);
    StopPreview();
    DeinitializeDevice();
    DeinitializeDShow();
    std::printf("closed\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "list";
    const size_t index = argc > 2 && command != "demo" ? std::strtoul(argv[2], nullptr, 10) : 0;
    if (command == "list")
        return List();
    if (command == "info")
        return Info(index);
    if (command == "preview")
        return Preview(index, argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 5,
                       argc > 4 ? argv[4] : nullptr);
    if (command == "demo" && argc > 2)
        return Demo(argv[2]);
    std::printf("usage: uvccam list | info [index] | preview [index] [seconds] | demo <folder>\n");
    return 2;
}
