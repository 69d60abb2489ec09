#include <windows.h>

#include "device_lifecycle.h"
#include "library_state.h"
#include "notification_window.h"
#include "removal_close.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_hModule = instance;
        // The host window keeps DeviceStatusProc and the notification thread keeps running for
        // the life of the process, so the code they run must never be unmapped: a FreeLibrary by
        // the host leaves the library loaded.
        HMODULE pinned = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&DllMain), &pinned);
        // The notification thread sits below the device lifecycle: it is handed the close it runs
        // when the open camera is unplugged.
        SetRemovalCloseRoutine(DeInitDShow);
        SetRemovalMarkClosedRoutine(MarkDeviceClosed);
        StartNotificationThread(L"Window Title");
    }
    return TRUE;
}
