#include "unplug.h"

#include <dbt.h>

#include <cstring>
#include <cwchar>
#include <deque>
#include <mutex>
#include <vector>

namespace vcam {

namespace {

// KSCATEGORY_CAPTURE {65E8773D-8F56-11D0-A3B9-00A0C9223196}
constexpr GUID kCaptureCategory = {
    0x65E8773D, 0x8F56, 0x11D0, {0xA3, 0xB9, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

// A window that does not answer in time (or whose thread has stopped pumping) may still read the
// message later: its record must outlive the send, so such records are kept to the end of the
// process.
constexpr UINT kSendTimeoutMs = 5000;
std::mutex g_keptMutex;
std::deque<std::vector<BYTE>> g_kept;

// The system delivers device-interface events only to windows registered for them. The vcam
// cannot see registrations, so it leaves out the platform's own helper windows, which never
// register and whose threads need not pump messages (the Direct3D window of a renderer's thread
// would hold every unplug up for the whole send time-out).
bool IsPlatformHelperWindow(HWND window)
{
    static const wchar_t *const kHelperClasses[] = {L"IME", L"WineD3D_OpenGL",
                                                    L"OleMainThreadWndClass", L"MSCTFIME UI"};
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    for (const wchar_t *helper : kHelperClasses)
        if (std::wcscmp(className, helper) == 0)
            return true;
    return false;
}

struct WindowSearch {
    DWORD processId; // 0: every process
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM param)
{
    auto *search = reinterpret_cast<WindowSearch *>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if ((search->processId == 0 || process == search->processId) && !IsPlatformHelperWindow(window))
        search->windows.push_back(window);
    return TRUE;
}

std::vector<HWND> ProcessWindows(DWORD processId)
{
    WindowSearch search{processId, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    // Message-only windows (a library's notification window is often one) are not top-level.
    for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); window != nullptr;
         window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr))
        CollectWindow(window, reinterpret_cast<LPARAM>(&search));
    return search.windows;
}

// The DEV_BROADCAST_DEVICEINTERFACE_W of a capture device interface named path.
std::vector<BYTE> DeviceChangeRecord(const std::wstring &path)
{
    const std::size_t nameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);
    std::vector<BYTE> record(nameOffset + (path.size() + 1) * sizeof(wchar_t));
    auto *broadcast = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W *>(record.data());
    broadcast->dbcc_size = static_cast<DWORD>(record.size());
    broadcast->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    broadcast->dbcc_classguid = kCaptureCategory;
    std::memcpy(record.data() + nameOffset, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
    return record;
}

} // namespace

void SendDeviceChange(HWND window, WPARAM event, const std::wstring &path)
{
    std::vector<BYTE> record = DeviceChangeRecord(path);
    SendMessageW(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(record.data()));
}

void BroadcastDeviceChange(WPARAM event, const std::wstring &path, DWORD processId)
{
    std::vector<BYTE> record = DeviceChangeRecord(path);
    bool answeredInTime = true;
    // Another process's windows get a copy of the record: the platform marshals the
    // DEV_BROADCAST_HDR of the events that carry one (wParam bit 0x8000), as it does for the
    // system's own notifications.
    for (HWND window : ProcessWindows(processId)) {
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(window, WM_DEVICECHANGE, event,
                                reinterpret_cast<LPARAM>(record.data()),
                                SMTO_NORMAL | SMTO_ABORTIFHUNG, kSendTimeoutMs, &result) == 0)
            answeredInTime = false;
    }
    if (!answeredInTime) {
        std::lock_guard<std::mutex> lock(g_keptMutex);
        g_kept.push_back(std::move(record));
    }
}

} // namespace vcam
