#include "library.h"

#include <cwchar>

#include "errors.h"
#include "platform_errors.h"
#include "text.h"
#include "version_info.h"

namespace cli {

namespace {

Library g_library;

std::wstring ToolFolder()
{
    const std::wstring path = ToolPath();
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

BOOL CALLBACK FindLibraryWindow(HWND window, LPARAM found)
{
    wchar_t name[32] = {};
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && GetClassNameW(window, name, 32) > 0 &&
        wcscmp(name, L"InjectedDLLWindowClass") == 0) {
        *reinterpret_cast<bool *>(found) = true;
        return FALSE;
    }
    return TRUE;
}

// The library's notification thread makes its window as the library loads. Under Wine that first
// window connects the process to the display, and a process that ends while it connects ends only
// when the Wine server kills it a second later: a short command waits for the window first.
void AwaitLibraryStart()
{
    const ULONGLONG deadline = GetTickCount64() + 3000;
    for (;;) {
        bool found = false;
        EnumWindows(FindLibraryWindow, reinterpret_cast<LPARAM>(&found));
        if (found || GetTickCount64() >= deadline)
            return;
        Sleep(10);
    }
}

} // namespace

void LoadUvccam()
{
    if (g_library.module != nullptr)
        return;
    // The full path: the DLL beside the tool, never one found elsewhere on the search path.
    const std::wstring path = UvccamPath();
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr) {
        const DWORD error = GetLastError();
        throw Failure(Format("cannot load %s: %s (error %lu)", Utf8(path).c_str(),
                             LoadErrorText(error, path).c_str(), error));
    }
    Library library;
#define UVCCAM_CLI_LOOKUP(name)                                                                    \
    library.name = reinterpret_cast<decltype(library.name)>(                                       \
        reinterpret_cast<void *>(GetProcAddress(module, #name)));                                  \
    if (library.name == nullptr)                                                                   \
        throw Failure(Format("%s does not export %s: it is not the library this tool was built for", \
                             Utf8(path).c_str(), #name));
    UVCCAM_CLI_EXPORTS(UVCCAM_CLI_LOOKUP)
#undef UVCCAM_CLI_LOOKUP
    library.module = module;
    library.path = path;
    g_library = library;
    AwaitLibraryStart();
}

const Library &Uvccam()
{
    return g_library;
}

std::wstring UvccamPath()
{
    return ToolFolder() + L"uvccam.dll";
}

std::string DllVersion()
{
    return FileVersion(UvccamPath());
}

std::string DllFlavour()
{
    return FileFlavour(UvccamPath());
}

std::string VersionsNote()
{
    const std::string tool = FileVersion(ToolPath());
    const std::string dll = DllVersion();
    const std::string dllFlavour = DllFlavour();
    return Format("uvccam.exe %s %s, uvccam.dll %s %s (%s)", tool.empty() ? "?" : tool.c_str(),
                  ToolFlavour(), dll.empty() ? "?" : dll.c_str(),
                  dllFlavour.empty() ? "?" : dllFlavour.c_str(), Utf8(UvccamPath()).c_str());
}

} // namespace cli
