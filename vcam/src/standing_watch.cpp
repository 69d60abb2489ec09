#include "standing_watch.h"

#include <windows.h>


#include "device_registry.h"
#include "registry.h"

namespace vcam {

namespace {

DWORD WINAPI Watch(void *module)
{
    HKEY key = OpenInstanceKeyForNotify();
    HANDLE changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    while (key != nullptr && changed != nullptr) {
        // Armed before the entries are read, so a change made meanwhile is not missed.
        if (RegNotifyChangeKeyValue(key, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                    changed, TRUE) != ERROR_SUCCESS)
            break;
        RefreshStandingDevices();
        WaitForSingleObject(changed, INFINITE);
    }
    if (changed != nullptr)
        CloseHandle(changed);
    if (key != nullptr)
        RegCloseKey(key);
    FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
}

} // namespace

void StartStandingWatch()
{
    // Started once, by the first caller; a local static's initialisation is thread-safe.
    static const bool started = [] {
        HMODULE module = nullptr;
        // The thread holds a reference of its own: COM may unload the server while it waits.
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                reinterpret_cast<LPCWSTR>(&StartStandingWatch), &module))
            return false;
        HANDLE thread = CreateThread(nullptr, 0, Watch, module, 0, nullptr);
        if (thread == nullptr) {
            FreeLibrary(module);
            return false;
        }
        CloseHandle(thread);
        return true;
    }();
    (void)started;
}

} // namespace vcam
