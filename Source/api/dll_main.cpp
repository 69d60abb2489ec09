#include <windows.h>

#include "library_state.h"

// The notification thread (device arrival and removal) is started here once it exists.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_hModule = instance;
    return TRUE;
}
