#include "device_notifications.h"

// The camera's DirectShow headers come before ksmedia.h, which defines some of their types again
// unless it sees them defined.
#include "guarded_call.h"

#include <dbt.h>
#include <ks.h>
#include <ksmedia.h>

#include "debug_log.h"

using RegisterDeviceNotificationFn = HDEVNOTIFY(WINAPI *)(HANDLE, LPVOID, DWORD);
using UnregisterDeviceNotificationFn = BOOL(WINAPI *)(HDEVNOTIFY);

RegisterDeviceNotificationFn gpRegisterDeviceNotification = nullptr;
UnregisterDeviceNotificationFn gpUnregisterDeviceNotification = nullptr;
HDEVNOTIFY g_hDevNotify = nullptr;
bool g_bNotificationsEnded = false;

void UnRegisterDeviceNotifications()
{
    CatchLogged(L"Exception UnRegisterDeviceNotifications....\r\n", 0, [] {
        ApiLockGuard lock(ApiLock());
        if (g_hDevNotify != nullptr && gpUnregisterDeviceNotification != nullptr)
            gpUnregisterDeviceNotification(g_hDevNotify);
        // Cleared so that a second call, as from WM_DESTROY after EndDeviceNotifications, finds
        // nothing to unregister.
        g_hDevNotify = nullptr;
        return 0;
    });
}

void EndDeviceNotifications()
{
    ApiLockGuard lock(ApiLock());
    g_bNotificationsEnded = true;
    // Takes the API lock again on the same thread, so that lock must allow re-entry.
    UnRegisterDeviceNotifications();
}

void RegisterDeviceNotifications(HWND window)
{
    CatchLogged(L"Exception RegisterDeviceNotifications....\r\n", 0, [window] {
        // Must run before the pointers are reset below: it needs the old one to release the old
        // handle.
        UnRegisterDeviceNotifications();
        DebugLog(1, L"RegisterDeviceNotifications ++ \r\n");

        DEV_BROADCAST_DEVICEINTERFACE_W filter = {};
        filter.dbcc_size = sizeof(filter);
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_reserved = 0;
        filter.dbcc_classguid = KSCATEGORY_CAPTURE;

        ApiLockGuard lock(ApiLock());
        gpRegisterDeviceNotification = nullptr;
        gpUnregisterDeviceNotification = nullptr;
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        if (user32 != nullptr) {
            gpUnregisterDeviceNotification = reinterpret_cast<UnregisterDeviceNotificationFn>(
                reinterpret_cast<void *>(GetProcAddress(user32, "UnregisterDeviceNotification")));
            gpRegisterDeviceNotification = reinterpret_cast<RegisterDeviceNotificationFn>(
                reinterpret_cast<void *>(GetProcAddress(user32, "RegisterDeviceNotificationW")));
        }
        g_hDevNotify = nullptr;
        // Tested under the lock that guards the flag's setting: either the end comes first and
        // nothing is registered, or the handle is stored first and the end releases it.
        if (gpRegisterDeviceNotification != nullptr && !g_bNotificationsEnded) {
            g_hDevNotify = gpRegisterDeviceNotification(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
            DebugLog(1, g_hDevNotify != nullptr ? L"gpRegisterDeviceNotification succeed ..\r\n"
                                                : L"gpRegisterDeviceNotification Failed ..\r\n");
        }
        DebugLog(1, L"RegisterDeviceNotifications -- \r\n");
        return 0;
    });
}

bool DeviceNotificationsRegistered()
{
    ApiLockGuard lock(ApiLock());
    return g_hDevNotify != nullptr;
}
