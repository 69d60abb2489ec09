#include "uvccam_dll.h"

#include "host_window.h"

UvccamDll::UvccamDll()
{
    module_ = LoadLibraryW(L"uvccam.dll");
    if (module_ == nullptr)
        throw std::runtime_error("uvccam.dll could not be loaded");
    // The library's notification thread makes its window as the library loads. Under Wine the
    // first window of a process connects it to the X server, and a program that ends while that
    // thread is still connecting ends only when the Wine server kills it, a second later.
    PumpUntil([] { return LibraryNotificationWindow() != nullptr; });
}
