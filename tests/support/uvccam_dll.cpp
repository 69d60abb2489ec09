#include "uvccam_dll.h"

UvccamDll::UvccamDll()
{
    module_ = LoadLibraryW(L"uvccam.dll");
    if (module_ == nullptr)
        throw std::runtime_error("uvccam.dll could not be loaded");
}
