// vcamctl: registers the virtual camera's COM server in the current Wine prefix (or Windows).
//   vcamctl register [vcam.dll]     HKCR\CLSID\{...}\InprocServer32 -> that module
//   vcamctl unregister [vcam.dll]
// Devices are not added here: their state lives in the process that adds them (a host or a test
// loads vcam.dll and calls VcamAddDevice itself).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::wstring Widen(const char *text)
{
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length - 1 : 0), L'\0');
    if (length > 1)
        MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    for (auto &c : wide)
        if (c == L'/')
            c = L'\\'; // a Unix path of the prefix's drive Z:
    return wide;
}

int Usage()
{
    std::fprintf(stderr, "usage: vcamctl register|unregister [path of vcam.dll]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3)
        return Usage();
    const bool registering = std::strcmp(argv[1], "register") == 0;
    if (!registering && std::strcmp(argv[1], "unregister") != 0)
        return Usage();
    std::wstring path = argc == 3 ? Widen(argv[2]) : L"vcam.dll";
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr) {
        std::fprintf(stderr, "vcamctl: cannot load %s (error %lu)\n",
                     argc == 3 ? argv[2] : "vcam.dll", GetLastError());
        return 1;
    }
    using Entry = HRESULT(WINAPI *)();
    auto entry = reinterpret_cast<Entry>(reinterpret_cast<void *>(
        GetProcAddress(module, registering ? "DllRegisterServer" : "DllUnregisterServer")));
    HRESULT hr = entry != nullptr ? entry() : E_NOINTERFACE;
    if (FAILED(hr)) {
        std::fprintf(stderr, "vcamctl: %s failed: 0x%08lx\n", argv[1],
                     static_cast<unsigned long>(hr));
        return 1;
    }
    std::printf("vcamctl: %s done\n", argv[1]);
    return 0;
}
