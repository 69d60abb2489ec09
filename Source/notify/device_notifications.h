// Device-interface notifications of the capture category, delivered to the hidden window of the
// notification thread.
#pragma once

#include <windows.h>

// Set by EndDeviceNotifications under the API lock, as the registration is made: once set, no
// registration is made.
extern bool g_bNotificationsEnded;

// Ends the current registration, if any. Nothing registers again afterwards.
void UnRegisterDeviceNotifications();

// Ends the registration for good: a registration that the notification thread has not made yet
// is never made.
void EndDeviceNotifications();

// Registers the window for capture-category device-interface events (at most one registration),
// unless the notifications were ended.
void RegisterDeviceNotifications(HWND window);

// True while a registration exists.
bool DeviceNotificationsRegistered();
