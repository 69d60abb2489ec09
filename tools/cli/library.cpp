#include "library.h"

#include "errors.h"
#include "text.h"

namespace cli {

namespace {

Library g_library;

std::wstring ToolFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

} // namespace

void LoadUvccam()
{
    if (g_library.module != nullptr)
        return;
    // The full path: the DLL beside the tool, never one found elsewhere on the search path.
    const std::wstring path = ToolFolder() + L"uvccam.dll";
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr)
        throw Failure(Format("cannot load %s (error %lu)", Utf8(path).c_str(), GetLastError()));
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
}

const Library &Uvccam()
{
    return g_library;
}

} // namespace cli
