// Device-interface notifications of the capture category, delivered to the hidden window of the
// notification thread.
#pragma once

#include <windows.h>

// Ends the current registration, if any. Nothing registers again afterwards.
void UnRegisterDeviceNotifications();

// Registers the window for capture-category device-interface events (at most one registration).
void RegisterDeviceNotifications(HWND window);

// True while a registration exists.
bool DeviceNotificationsRegistered();
