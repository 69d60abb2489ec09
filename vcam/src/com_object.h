// The one IUnknown implementation of every COM class of the virtual camera.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <wrl/client.h>

#include <atomic>
#include <new>

namespace vcam {

// Every live object of the vcam counts here (VcamLiveObjects, DllCanUnloadNow).
void ObjectCreated();
void ObjectDestroyed();
LONG LiveObjectCount();

// Derived implements the interfaces listed; the first one is the object's IUnknown identity.
// Derived may hide two hooks:
//   void *CastOther(REFIID iid)         interfaces not in the list (base interfaces such as
//                                       IMediaFilter of IBaseFilter), or null
//   bool InterfaceRefused(REFIID iid)   a refusal switched on by a test (VcamFailInterface)
//
// An object may live as a part of an owner object: its lifetime is the owner's (AddRef and Release
// go to the owner, which deletes its parts), as a filter's pins are; with shared identity its
// QueryInterface is the owner's too, for an interface the owner answers through a part.
template <typename Derived, typename First, typename... Rest>
class ComObject : public First, public Rest... {
public:
    ComObject() { ObjectCreated(); }
    ComObject(IUnknown *owner, bool sharedIdentity) : owner_(owner), sharedIdentity_(sharedIdentity)
    {
        ObjectCreated();
    }
    virtual ~ComObject() { ObjectDestroyed(); }
    ComObject(const ComObject &) = delete;
    ComObject &operator=(const ComObject &) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void **object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (sharedIdentity_)
            return owner_->QueryInterface(iid, object);
        Derived *self = static_cast<Derived *>(this);
        void *found = nullptr;
        if (iid == IID_IUnknown)
            found = static_cast<IUnknown *>(static_cast<First *>(self));
        else if (self->InterfaceRefused(iid))
            return E_NOINTERFACE;
        else
            found = Find<First, Rest...>(iid);
        if (found == nullptr)
            found = self->CastOther(iid);
        if (found == nullptr)
            return E_NOINTERFACE;
        AddRef();
        *object = found;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override
    {
        if (owner_ != nullptr)
            return owner_->AddRef();
        return static_cast<ULONG>(++refCount_);
    }
    STDMETHODIMP_(ULONG) Release() override
    {
        if (owner_ != nullptr)
            return owner_->Release();
        LONG count = --refCount_;
        if (count == 0)
            delete static_cast<Derived *>(this);
        return static_cast<ULONG>(count);
    }

    // Default hooks; Derived hides them when it needs them.
    void *CastOther(REFIID) { return nullptr; }
    bool InterfaceRefused(REFIID) { return false; }

private:
    template <typename I, typename... More>
    void *Find(REFIID iid)
    {
        if (iid == __uuidof(I))
            return static_cast<I *>(static_cast<Derived *>(this));
        if constexpr (sizeof...(More) > 0)
            return Find<More...>(iid);
        else
            return nullptr;
    }

    IUnknown *const owner_ = nullptr;
    const bool sharedIdentity_ = false;
    std::atomic<LONG> refCount_{1};
};

// Creates an object with its first reference, which the caller owns (handing it out as is, for
// example as an enumerator's Clone result). Null when memory runs out.
template <typename T, typename... Args>
T *MakeObject(Args &&...args)
{
    return new (std::nothrow) T(static_cast<Args &&>(args)...);
}

// The same, owned by a ComPtr. (MinGW-w64's ComPtr::Attach adds a reference of its own, so a new
// object is put in place through its address instead.)
template <typename T, typename... Args>
Microsoft::WRL::ComPtr<T> MakeOwned(Args &&...args)
{
    Microsoft::WRL::ComPtr<T> owned;
    *owned.GetAddressOf() = MakeObject<T>(static_cast<Args &&>(args)...);
    return owned;
}

} // namespace vcam
