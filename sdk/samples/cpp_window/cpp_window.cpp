// cpp_window.cpp - a window host of uvccam.dll in C++: the preview of the first camera in a
// window, a still on a key, the camera's statuses, and its removal and return.
//
//   cpp_window               S or Space: a still (still-1.jpg, still-2.jpg, ... in the still
//                            pin's format); Esc or closing the window: quit
//
// Each event is one line on stdout. Build it as the SDK's README.md says: a MinGW-w64 C++ program
// links its C++ runtime statically (-static), or ships libgcc_s_dw2-1.dll (x86; x64:
// libgcc_s_seh-1.dll), libstdc++-6.dll and libwinpthread-1.dll beside itself and uvccam.dll.
//
// Two rules of the library shape this host. Its callbacks do as little as they can: the status
// callback runs on the window's thread in the middle of the library's message handling, and the
// FrameCallback on a thread of the capture graph; both post a message, and the window's procedure
// does the work. And every device call is made on the thread that called InitializeDShow.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <uvccam.h>

namespace {

constexpr wchar_t kClassName[] = L"UvcCamWindowSample";
constexpr UINT kStatusMessage = WM_APP + 1; // wParam: the status code
constexpr UINT kStillMessage = WM_APP + 2;  // a still waits in g_stills

HWND g_window = nullptr;
bool g_open = false;
int g_stillsWritten = 0;
// A Win32 lock: it builds with every MinGW-w64 thread model and with MSVC.
CRITICAL_SECTION g_stillsLock;
std::vector<std::vector<unsigned char>> g_stills; // arrived, not written yet, under the lock

// One line on stdout, at once: a pipe reading this program sees each event as it happens.
void Say(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::printf("\n");
    std::fflush(stdout);
}

std::string LastFailure()
{
    wchar_t text[256] = {};
    GetLastFailureText(text, 256);
    char narrow[256] = {};
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof(narrow), nullptr, nullptr);
    return narrow;
}

void UVCCAM_CALL OnStatus(int32_t *status)
{
    PostMessageW(g_window, kStatusMessage, static_cast<WPARAM>(*status), 0);
}

void UVCCAM_CALL OnStill(unsigned char *image, int32_t *length)
{
    EnterCriticalSection(&g_stillsLock);
    g_stills.emplace_back(image, image + *length);
    LeaveCriticalSection(&g_stillsLock);
    PostMessageW(g_window, kStillMessage, 0, 0);
}

// Opens the first attached camera and runs its preview in the window.
bool OpenFirstCamera()
{
    int32_t count = 0;
    DeviceListEntry *cameras = GetAvailableDevices(&count);
    if (cameras == nullptr || count == 0) {
        ReleaseDeviceList(cameras);
        Say("no camera attached");
        return false;
    }
    const std::string name = cameras[0].friendlyName;
    const std::string path = cameras[0].devicePath;
    ReleaseDeviceList(cameras); // not free(): the list is the library's
    // InitializeDevice answers -1 (UVCCAM_DEVICE_READY) when the camera is open.
    if (InitializeDevice(path.c_str()) != UVCCAM_DEVICE_READY) {
        Say("cannot open %s: %s", name.c_str(), LastFailure().c_str());
        return false;
    }
    g_open = true;
    Say("opened %s", name.c_str());
    Say("path %s", path.c_str());
    if (StartPreview() != UVCCAM_OK)
        Say("no preview: %s", LastFailure().c_str());
    return true;
}

void Close()
{
    if (!g_open)
        return;
    StopPreview();
    DeinitializeDevice();
    g_open = false;
}

const char *StillExtension()
{
    ImageProperty format = {};
    if (GetCurrentImageProperty(1, &format) != UVCCAM_OK)
        return "raw";
    const std::string name = format.format;
    return name == "MJPG" ? "jpg" : name == "YUY2" ? "yuy2" : name == "UYVY" ? "uyvy" : "raw";
}

void WriteStills()
{
    std::vector<std::vector<unsigned char>> stills;
    EnterCriticalSection(&g_stillsLock);
    stills.swap(g_stills);
    LeaveCriticalSection(&g_stillsLock);
    for (const std::vector<unsigned char> &still : stills) {
        const std::string file = "still-" + std::to_string(++g_stillsWritten) + "." +
                                 StillExtension();
        FILE *out = std::fopen(file.c_str(), "wb");
        const bool written = out != nullptr &&
                             std::fwrite(still.data(), 1, still.size(), out) == still.size();
        if (out != nullptr)
            std::fclose(out);
        if (written)
            Say("still %d: %u bytes, %s", g_stillsWritten, static_cast<unsigned>(still.size()),
                file.c_str());
        else
            Say("cannot write %s", file.c_str());
    }
}

void OnStatusMessage(int32_t status)
{
    switch (status) {
    case UVCCAM_STATUS_DEVICE_ARRIVED:
        Say("a camera arrived");
        if (!g_open)
            OpenFirstCamera();
        break;
    case UVCCAM_STATUS_OTHER_DEVICE_REMOVED:
        Say("another camera was removed");
        break;
    case UVCCAM_STATUS_OPEN_DEVICE_REMOVED:
        // The library has closed it already; it is opened again when it comes back.
        g_open = false;
        Say("camera removed");
        break;
    case UVCCAM_STATUS_PREVIEW_STARTED:
        Say("preview started");
        break;
    case UVCCAM_STATUS_PREVIEW_STOPPED:
        Say("preview stopped");
        break;
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == 'S' || wParam == VK_SPACE) {
            if (!g_open)
                Say("no camera open");
            else if (CaptureStillFrame() != UVCCAM_OK)
                Say("no still: %s", LastFailure().c_str());
        } else if (wParam == VK_ESCAPE) {
            DestroyWindow(window);
        }
        return 0;
    case kStatusMessage:
        OnStatusMessage(static_cast<int32_t>(wParam));
        return 0;
    case kStillMessage:
        WriteStills();
        return 0;
    case WM_DESTROY:
        Close();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int main()
{
    InitializeCriticalSection(&g_stillsLock);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    RegisterClassW(&windowClass);
    g_window = CreateWindowExW(0, kClassName, L"uvccam: S or Space for a still, Esc to quit",
                               WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, 640,
                               480, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (g_window == nullptr)
        return 1;
    // The library subclasses the window: status messages become OnStatus calls.
    if (InitializeDShow(g_window, OnStatus, OnStill) != UVCCAM_OK) {
        Say("InitializeDShow failed: %s", LastFailure().c_str());
        return 1;
    }
    OpenFirstCamera();

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    DeinitializeDShow();
    Say("closed");
    return 0;
}
