// The library's own thread: a hidden window that hears capture-device arrival and removal, tells
// the host (status 0, 1, 2) and has the open camera closed when it is unplugged.
#pragma once

#include <windows.h>

// Starts the thread (at library load). The title becomes the hidden window's title.
void StartNotificationThread(const wchar_t *title);

DWORD WINAPI NotificationThreadProc(LPVOID title);
ATOM RegisterNotificationWindowClass(const wchar_t *className);
LRESULT CALLBACK NotificationWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

