// vcamctl: sets the virtual camera up in the current Wine prefix (or on Windows).
//   vcamctl register [vcam.dll]           HKCR\CLSID\{...}\InprocServer32 -> that module
//   vcamctl unregister [vcam.dll]
//   vcamctl add [vcam.dll] [name]         a standing supported camera, which every process's
//                                         vcam serves (each with state of its own)
//   vcamctl clear [vcam.dll]              removes every vcam device of the prefix
//   vcamctl unplug vcam.dll PATH [PID]    unplugs the standing camera PATH and tells the windows
//                                         of process PID (default: of every process)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "vcam_control.h"

namespace {

std::wstring Widen(const char *text)
{
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length - 1 : 0), L'\0');
    if (length > 1)
        MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    return wide;
}

std::wstring ModulePath(const char *text)
{
    std::wstring wide = Widen(text);
    for (auto &c : wide)
        if (c == L'/')
            c = L'\\'; // a Unix path of the prefix's drive Z:
    return wide;
}

int Usage()
{
    std::fprintf(stderr, "usage: vcamctl register|unregister|clear [vcam.dll] | add [vcam.dll] "
                         "[name] | unplug vcam.dll PATH [PID]\n");
    return 2;
}

template <typename Fn>
Fn Export(HMODULE module, const char *name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

// A process id in decimal digits only; false for anything else.
bool ParseProcessId(const char *text, DWORD &id)
{
    unsigned long long value = 0;
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(*text - '0');
        if (value > 0xFFFFFFFFull)
            return false;
    }
    id = static_cast<DWORD>(value);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 5)
        return Usage();
    const std::string command = argv[1];
    DWORD processId = 0;
    if (command == "unplug" ? argc < 4 || (argc == 5 && !ParseProcessId(argv[4], processId))
                            : argc > 4)
        return Usage();
    const std::wstring path = argc >= 3 ? ModulePath(argv[2]) : L"vcam.dll";
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr) {
        std::fprintf(stderr, "vcamctl: cannot load %s (error %lu)\n",
                     argc >= 3 ? argv[2] : "vcam.dll", GetLastError());
        return 1;
    }
    HRESULT hr = E_INVALIDARG;
    if (command == "register" || command == "unregister") {
        using Entry = HRESULT(WINAPI *)();
        auto entry = Export<Entry>(module, command == "register" ? "DllRegisterServer"
                                                                 : "DllUnregisterServer");
        hr = entry != nullptr ? entry() : E_NOINTERFACE;
    } else if (command == "add") {
        auto add = Export<decltype(&VcamAddStandingDevice)>(module, "VcamAddStandingDevice");
        auto registerServer = Export<decltype(&VcamRegisterServer)>(module, "VcamRegisterServer");
        const std::wstring name = argc == 4 ? Widen(argv[3]) : std::wstring();
        wchar_t added[512] = {};
        hr = add != nullptr && registerServer != nullptr && registerServer() == 0 &&
                     add(VCAM_MODEL_SUPPORTED, nullptr, name.empty() ? nullptr : name.c_str(),
                         added, 512) == 0
                 ? S_OK
                 : E_FAIL;
        if (SUCCEEDED(hr))
            std::printf("vcamctl: added %ls\n", added);
    } else if (command == "unplug") {
        auto unplug = Export<decltype(&VcamUnplugStanding)>(module, "VcamUnplugStanding");
        hr = unplug != nullptr && unplug(Widen(argv[3]).c_str(), processId) == 0 ? S_OK : E_FAIL;
    } else if (command == "clear") {
        auto clear = Export<decltype(&VcamRemoveAllDevices)>(module, "VcamRemoveAllDevices");
        if (clear != nullptr) {
            clear();
            hr = S_OK;
        }
    } else {
        return Usage();
    }
    if (FAILED(hr)) {
        std::fprintf(stderr, "vcamctl: %s failed: 0x%08lx\n", argv[1],
                     static_cast<unsigned long>(hr));
        return 1;
    }
    std::printf("vcamctl: %s done\n", argv[1]);
    return 0;
}
