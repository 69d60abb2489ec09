// One owner per resource kind: interfaces (ComPtr), media types, variants, task memory.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <strmif.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

// Frees a media type's format block and its unknown, then the record itself (task memory).
void FreeMediaTypeContents(AM_MEDIA_TYPE &type);
void DeleteMediaType(AM_MEDIA_TYPE *type);

// Owns one AM_MEDIA_TYPE handed out by the platform (GetFormat, GetStreamCaps, Next).
class MediaTypePtr {
public:
    MediaTypePtr() = default;
    MediaTypePtr(const MediaTypePtr &) = delete;
    MediaTypePtr &operator=(const MediaTypePtr &) = delete;
    ~MediaTypePtr() { Reset(); }

    AM_MEDIA_TYPE **Put()
    {
        Reset();
        return &type_;
    }
    AM_MEDIA_TYPE *Get() const { return type_; }
    AM_MEDIA_TYPE *operator->() const { return type_; }
    explicit operator bool() const { return type_ != nullptr; }
    void Reset()
    {
        if (type_ != nullptr)
            DeleteMediaType(type_);
        type_ = nullptr;
    }

private:
    AM_MEDIA_TYPE *type_ = nullptr;
};

// Owns a VARIANT; clears it on destruction.
class VariantHolder {
public:
    VariantHolder() { VariantInit(&value_); }
    VariantHolder(const VariantHolder &) = delete;
    VariantHolder &operator=(const VariantHolder &) = delete;
    ~VariantHolder() { VariantClear(&value_); }
    VARIANT *Get() { return &value_; }
    VARIANT *operator->() { return &value_; }

private:
    // Zeroed whole: VariantInit sets only the type on some systems, and a property bag that
    // fails a read may leave a pointer field as it found it for VariantClear.
    VARIANT value_{};
};

// Owns a block of COM task memory.
template <typename T>
class TaskMemPtr {
public:
    TaskMemPtr() = default;
    TaskMemPtr(const TaskMemPtr &) = delete;
    TaskMemPtr &operator=(const TaskMemPtr &) = delete;
    ~TaskMemPtr() { CoTaskMemFree(ptr_); }
    T **Put()
    {
        CoTaskMemFree(ptr_);
        ptr_ = nullptr;
        return &ptr_;
    }
    T *Get() const { return ptr_; }
    T &operator[](size_t i) const { return ptr_[i]; }

private:
    T *ptr_ = nullptr;
};
