/*
 * Finds three functions of MF.dll and EVR.dll at run time and calls them through shared pointers.
 * Each wrapper first makes sure that all three are loaded, and returns ERROR_MOD_NOT_FOUND as an
 * HRESULT when they are not. One mutex covers the loading, so threads that arrive together do not
 * search twice.
 */
#include "media_foundation.h"

#include <evr.h>
#include <mfidl.h>

#include <mutex>
#include <string>

#include "debug_log.h"

namespace {

decltype(&::MFGetService) gpMFGetService = nullptr;
decltype(&::MFCreateVideoMixer) gpMFCreateVideoMixer = nullptr;
decltype(&::MFCreateVideoPresenter) gpMFCreateVideoPresenter = nullptr;
std::mutex g_loadMutex;

// A system DLL by its full path, so that no copy in the host's folder or the current directory
// is taken for it.
HMODULE LoadSystemLibrary(const wchar_t *name, FailureLine line)
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // Zero is a failure, and a value of MAX_PATH or more is the size needed, with no usable path
    // in the buffer. Neither case writes a log line.
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    const std::wstring path = std::wstring(folder) + L"\\" + name;
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr && line == FailureLine::Logged)
        DebugLog(1, L"Media Foundation unavailable: %s could not be loaded (error %d)\r\n", name,
                 static_cast<int>(GetLastError()));
    return module;
}

template <typename Fn>
bool FindFunction(HMODULE module, const wchar_t *dllName, const char *name, Fn &function,
                  FailureLine line)
{
    // The pointer is stored even when null, which makes the next LoadMediaFoundation search again.
    function = reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(module, name)));
    if (function == nullptr && line == FailureLine::Logged)
        DebugLog(1, L"Media Foundation unavailable: %s has no %S (error %d)\r\n", dllName, name,
                 static_cast<int>(GetLastError()));
    return function != nullptr;
}

} // namespace

bool LoadMediaFoundation(FailureLine line)
{
    std::lock_guard<std::mutex> lock(g_loadMutex);
    // All three must be present: if only MFGetService was found, the next call starts over, and
    // loading MF.dll again just raises its reference count.
    if (gpMFGetService != nullptr && gpMFCreateVideoMixer != nullptr &&
        gpMFCreateVideoPresenter != nullptr)
        return true;
    // The modules are never freed: renderer objects made from them may outlive any graph.
    HMODULE mf = LoadSystemLibrary(L"MF.dll", line);
    if (mf == nullptr || !FindFunction(mf, L"MF.dll", "MFGetService", gpMFGetService, line))
        return false;
    HMODULE evr = LoadSystemLibrary(L"EVR.dll", line);
    return evr != nullptr &&
           FindFunction(evr, L"EVR.dll", "MFCreateVideoMixer", gpMFCreateVideoMixer, line) &&
           FindFunction(evr, L"EVR.dll", "MFCreateVideoPresenter", gpMFCreateVideoPresenter, line);
}

namespace {

// One of the functions found, once Media Foundation is loaded.
template <typename Fn, typename... Args>
HRESULT CallLoaded(const Fn &function, Args... args)
{
    if (!LoadMediaFoundation())
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    // The pointer arrives by reference and is read only here, after loading. A copy taken at the
    // call would still be null on first use.
    return function(args...);
}

} // namespace

HRESULT MfGetService(IUnknown *object, REFGUID service, REFIID iid, void **result)
{
    return CallLoaded(gpMFGetService, object, service, iid, result);
}

HRESULT MfCreateVideoMixer(IUnknown *owner, REFIID deviceIid, REFIID iid, void **result)
{
    return CallLoaded(gpMFCreateVideoMixer, owner, deviceIid, iid, result);
}

HRESULT MfCreateVideoPresenter(IUnknown *owner, REFIID deviceIid, REFIID iid, void **result)
{
    return CallLoaded(gpMFCreateVideoPresenter, owner, deviceIid, iid, result);
}
