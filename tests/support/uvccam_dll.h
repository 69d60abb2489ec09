// The library as a host sees it: uvccam.dll loaded with LoadLibrary and its exports looked up
// by name. Each test program is its own process, so every suite gets a freshly loaded library.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

#include "uvccam.h"

class UvccamDll {
public:
    UvccamDll();
    ~UvccamDll() = default; // never unloaded: the host window keeps the library's procedure
    HMODULE Module() const { return module_; }

    // The export named name, with the type the header declares for it.
    template <typename Fn>
    Fn Get(const char *name) const
    {
        FARPROC proc = GetProcAddress(module_, name);
        if (proc == nullptr)
            throw std::runtime_error(std::string("uvccam.dll does not export ") + name);
        return reinterpret_cast<Fn>(reinterpret_cast<void *>(proc));
    }

private:
    HMODULE module_ = nullptr;
};

// The export name as declared in uvccam.h, with its type: UVCCAM_FN(dll, InitializeDShow)(...).
#define UVCCAM_FN(dll, name) ((dll).Get<decltype(&::name)>(#name))
