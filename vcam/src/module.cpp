// DllMain, the class factory, the live-object count and the COM exports.
#include "module.h"

#include <objbase.h>

#include <atomic>

#include "com_object.h"
#include "filter.h"
#include "registry.h"

namespace vcam {

const CLSID kClsidVirtualCamera = {
    0x8E3A2C71, 0x5B0D, 0x4F6A, {0x9D, 0x24, 0x7C, 0x1E, 0x5A, 0x3B, 0x9F, 0x60}};

namespace {

HMODULE g_module = nullptr;
std::atomic<LONG> g_liveObjects{0};
std::atomic<LONG> g_serverLocks{0};

class ClassFactory : public ComObject<ClassFactory, IClassFactory> {
public:
    STDMETHODIMP CreateInstance(IUnknown *outer, REFIID iid, void **object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        Microsoft::WRL::ComPtr<CaptureFilter> filter = MakeOwned<CaptureFilter>();
        if (filter == nullptr)
            return E_OUTOFMEMORY;
        return filter->QueryInterface(iid, object);
    }
    STDMETHODIMP LockServer(BOOL lock) override
    {
        vcam::LockServer(lock != FALSE);
        return S_OK;
    }
};

} // namespace

void ObjectCreated()
{
    ++g_liveObjects;
}
void ObjectDestroyed()
{
    --g_liveObjects;
}
LONG LiveObjectCount()
{
    return g_liveObjects.load();
}

std::wstring ModulePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(g_module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

void LockServer(bool lock)
{
    if (lock)
        ++g_serverLocks;
    else
        --g_serverLocks;
}

} // namespace vcam

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        vcam::g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void **object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (clsid != vcam::kClsidVirtualCamera)
        return CLASS_E_CLASSNOTAVAILABLE;
    Microsoft::WRL::ComPtr<vcam::ClassFactory> factory = vcam::MakeOwned<vcam::ClassFactory>();
    if (factory == nullptr)
        return E_OUTOFMEMORY;
    return factory->QueryInterface(iid, object);
}

extern "C" HRESULT WINAPI DllCanUnloadNow()
{
    return vcam::g_liveObjects.load() == 0 && vcam::g_serverLocks.load() == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT WINAPI DllRegisterServer()
{
    return vcam::RegisterServer();
}

extern "C" HRESULT WINAPI DllUnregisterServer()
{
    return vcam::UnregisterServer();
}
