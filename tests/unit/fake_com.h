// The one IUnknown of the unit tests' fake COM objects. A fake belongs to the test (a local or a
// member), is never deleted through its interfaces, and refs counts the references others hold
// on it: back at 0, the library gave back every reference it took.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <atomic>
#include <utility>
#include <vector>

// The interface identifier of T. MinGW-w64's headers give some interfaces no __uuidof: their fakes'
// headers add the identifier here (IQualProp has its own below).
template <typename T>
inline const IID &IidOf()
{
    return __uuidof(T);
}
template <>
inline const IID &IidOf<IQualProp>()
{
    return IID_IQualProp;
}

// Answers IUnknown (as First) and every listed interface, except those in refused.
template <typename First, typename... Rest>
class FakeCom : public First, public Rest... {
public:
    FakeCom() = default;
    FakeCom(const FakeCom &) = delete;
    FakeCom &operator=(const FakeCom &) = delete;
    virtual ~FakeCom() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        for (const IID &denied : refused)
            if (IsEqualIID(iid, denied))
                return E_NOINTERFACE;
        if (IsEqualIID(iid, IID_IUnknown))
            *object = static_cast<First *>(this);
        const std::pair<const IID *, void *> offered[] = {
            {&IidOf<First>(), static_cast<First *>(this)},
            {&IidOf<Rest>(), static_cast<Rest *>(this)}...};
        for (const auto &[offeredIid, offeredPointer] : offered)
            if (*object == nullptr && IsEqualIID(iid, *offeredIid))
                *object = offeredPointer;
        if (*object == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // Atomic: some fakes are called from the library's threads and the test's at once.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }

    std::atomic<LONG> refs{0};
    std::vector<IID> refused; // interfaces the fake answers E_NOINTERFACE for
};
