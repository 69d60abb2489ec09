/*
 * Binds the virtual camera DLL to function pointers once per process and manages a test's devices
 * through them. VcamDevices gets the library from Instance(), clears the devices at both ends of
 * its life, and sends Add and PlugIn through Register, which turns a failure code into an
 * exception. Enumeration takes another route, through the system's DirectShow enumerator, so it
 * shows what a host would find, cameras of other makers included.
 */
#include "vcam_fixture.h"

#include <dshow.h>

#include <stdexcept>

#include "host_window.h"
#include "platform.h"

VcamLibrary &VcamLibrary::Instance()
{
    // Built on the first call; if the constructor throws, the next call tries again.
    static VcamLibrary library;
    return library;
}

VcamLibrary::VcamLibrary()
{
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, path.data(), MAX_PATH);
    path.resize(length);
    // The separator is kept: C:\bin\t.exe gives C:\bin\vcam.dll. A full path keeps LoadLibraryW
    // from searching other folders for the name.
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"vcam.dll";
    module_ = LoadLibraryW(path.c_str());
    if (module_ == nullptr)
        throw std::runtime_error("vcam.dll could not be loaded from the test program's folder");
// For Unplug this looks up "VcamUnplug" and stores it in the member Unplug. The step through void
// * avoids compiler warnings about casting between function types.
#define VCAM_FIXTURE_LOOKUP(name)                                                                  \
    name = reinterpret_cast<decltype(name)>(                                                       \
        reinterpret_cast<void *>(GetProcAddress(module_, "Vcam" #name)));                          \
    if (name == nullptr)                                                                           \
        throw std::runtime_error("vcam.dll does not export Vcam" #name);
    // Has to come before RegisterServer() below, which is itself one of the pointers filled in
    // here.
    VCAM_CONTROL_EXPORTS(VCAM_FIXTURE_LOOKUP)
#undef VCAM_FIXTURE_LOOKUP
    if (RegisterServer() != 0)
        throw std::runtime_error("vcam.dll could not register its COM server");
}

bool VcamLibrary::WaitForNoLiveObjects(DWORD timeoutMs) const
{
    return PumpUntil([this] { return LiveObjects() == 0; }, timeoutMs);
}

LONG VcamDevice::FramesDelivered(int pin) const
{
    return VcamLibrary::Instance().FramesDelivered(id, pin);
}

VcamDevices::VcamDevices() : vcam_(VcamLibrary::Instance())
{
    // Devices outlast the process that added them, so a test program that died before its cleanup
    // may have left some.
    vcam_.RemoveAllDevices();
}

VcamDevices::~VcamDevices()
{
    vcam_.RemoveAllDevices();
}

VcamDevice VcamDevices::Add(int model, VcamText path, VcamText name)
{
    return Register(false, model, path, name);
}

VcamDevice VcamDevices::PlugIn(int model, VcamText path, VcamText name)
{
    return Register(true, model, path, name);
}

VcamDevice VcamDevices::Register(bool announce, int model, const VcamText &path,
                                 const VcamText &name)
{
    // Receives the path actually registered, which the caller can't know when it passed a null
    // path.
    std::vector<wchar_t> actual(32768);
    auto add = announce ? vcam_.PlugIn : vcam_.AddDevice;
    int id = add(model, path.Get(), name.Get(), actual.data(), static_cast<int>(actual.size()));
    if (id < 0)
        throw std::runtime_error(announce ? "VcamPlugIn failed" : "VcamAddDevice failed");
    return {id, actual.data()};
}

void VcamDevices::Unplug(const VcamDevice &device)
{
    if (vcam_.Unplug(device.id) != 0)
        throw std::runtime_error("VcamUnplug failed");
}

void ForEachVideoInputDevice(const std::function<bool(IMoniker *, const std::wstring &)> &visit)
{
    ComPtr<ICreateDevEnum> devices;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&devices))))
        return;
    ComPtr<IEnumMoniker> monikers;
    // An empty category answers S_FALSE and gives no enumerator, so a test with FAILED would let a
    // null pointer through.
    if (devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) != S_OK)
        return;
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag))))
            continue;
        vcam::Variant path;
        // The type set beforehand asks the property bag for a string; it is checked again after
        // the read.
        V_VT(path.Get()) = VT_BSTR;
        if (FAILED(bag->Read(L"DevicePath", path.Get(), nullptr)) || V_VT(path.Get()) != VT_BSTR)
            continue;
        // The moniker is only lent to visit, which must add a reference to keep it after
        // returning.
        if (!visit(moniker.Get(), V_BSTR(path.Get())))
            return;
    }
}

std::vector<std::wstring> VcamDevices::EnumerationOrder()
{
    ComApartment com;
    std::vector<std::wstring> paths;
    ForEachVideoInputDevice([&](IMoniker *, const std::wstring &path) {
        paths.push_back(path);
        return true;
    });
    return paths;
}
