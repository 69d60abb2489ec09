#include "mirrored_allocator.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "com_object.h"
#include "media_types.h"
#include "platform.h"

namespace vcam {

namespace {

using Microsoft::WRL::ComPtr;

// One section mapped at two addresses, upper - lower == kMirrorDistance.
class MirroredMemory {
public:
    MirroredMemory() = default;
    MirroredMemory(const MirroredMemory &) = delete;
    MirroredMemory &operator=(const MirroredMemory &) = delete;
    ~MirroredMemory() { Unmap(); }

    bool Map(SIZE_T bytes)
    {
        Unmap();
        section_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                      static_cast<DWORD>(static_cast<ULONGLONG>(bytes) >> 32),
                                      static_cast<DWORD>(bytes), nullptr);
        if (section_ == nullptr)
            return false;
        // Where the system puts a first view, then the same view 4 GiB away; if that range is
        // taken, further candidates in the upper part of the address space.
        void *first = MapViewOfFile(section_, FILE_MAP_WRITE, 0, 0, bytes);
        if (first == nullptr)
            return Unmap(), false;
        const auto at = reinterpret_cast<ULONGLONG>(first);
        if (at >= kMirrorDistance && MapSecond(first, at - kMirrorDistance, bytes, false))
            return true;
        if (MapSecond(first, at + kMirrorDistance, bytes, true))
            return true;
        UnmapViewOfFile(first);
        for (ULONGLONG upper = 0x500000000ULL; upper < 0x7f00000000ULL; upper += 0x40000000ULL) {
            void *high = MapViewOfFileEx(section_, FILE_MAP_WRITE, 0, 0, bytes,
                                         reinterpret_cast<void *>(static_cast<UINT_PTR>(upper)));
            if (high == nullptr)
                continue;
            if (MapSecond(high, upper - kMirrorDistance, bytes, false))
                return true;
            UnmapViewOfFile(high);
        }
        return Unmap(), false;
    }

    void Unmap()
    {
        if (upper_ != nullptr)
            UnmapViewOfFile(upper_);
        if (lower_ != nullptr)
            UnmapViewOfFile(lower_);
        if (section_ != nullptr)
            CloseHandle(section_);
        upper_ = lower_ = nullptr;
        section_ = nullptr;
    }

    // The view samples point into.
    BYTE *Upper() const { return upper_; }
    bool Mapped() const { return upper_ != nullptr; }

private:
    // Maps the second view at the given address; `first` becomes the lower view when the second
    // is the upper one.
    bool MapSecond(void *first, ULONGLONG address, SIZE_T bytes, bool secondIsUpper)
    {
        void *second = MapViewOfFileEx(section_, FILE_MAP_WRITE, 0, 0, bytes,
                                       reinterpret_cast<void *>(static_cast<UINT_PTR>(address)));
        if (second == nullptr)
            return false;
        upper_ = static_cast<BYTE *>(secondIsUpper ? second : first);
        lower_ = static_cast<BYTE *>(secondIsUpper ? first : second);
        return true;
    }

    HANDLE section_ = nullptr;
    BYTE *upper_ = nullptr;
    BYTE *lower_ = nullptr;
};

class MirroredAllocator;

// One buffer handed out by GetBuffer: a new object each time, which gives its buffer back to the
// allocator when its last reference goes.
class Sample : public ComObject<Sample, IMediaSample> {
public:
    Sample(MirroredAllocator *allocator, std::size_t slot, BYTE *data, long size);
    ~Sample() override;

    STDMETHODIMP GetPointer(BYTE **buffer) override
    {
        if (buffer == nullptr)
            return E_POINTER;
        *buffer = data_;
        return S_OK;
    }
    STDMETHODIMP_(long) GetSize() override { return size_; }
    STDMETHODIMP GetTime(REFERENCE_TIME *start, REFERENCE_TIME *stop) override
    {
        if (start == nullptr || stop == nullptr)
            return E_POINTER;
        if (!start_)
            return VFW_E_SAMPLE_TIME_NOT_SET;
        *start = *start_;
        *stop = stop_ ? *stop_ : *start_ + 1;
        return stop_ ? S_OK : VFW_S_NO_STOP_TIME;
    }
    STDMETHODIMP SetTime(REFERENCE_TIME *start, REFERENCE_TIME *stop) override
    {
        start_ = start != nullptr ? std::optional<REFERENCE_TIME>(*start) : std::nullopt;
        stop_ = start != nullptr && stop != nullptr ? std::optional<REFERENCE_TIME>(*stop)
                                                      : std::nullopt;
        return S_OK;
    }
    STDMETHODIMP IsSyncPoint() override { return syncPoint_ ? S_OK : S_FALSE; }
    STDMETHODIMP SetSyncPoint(BOOL value) override { return syncPoint_ = value != FALSE, S_OK; }
    STDMETHODIMP IsPreroll() override { return preroll_ ? S_OK : S_FALSE; }
    STDMETHODIMP SetPreroll(BOOL value) override { return preroll_ = value != FALSE, S_OK; }
    STDMETHODIMP_(long) GetActualDataLength() override { return length_; }
    STDMETHODIMP SetActualDataLength(long length) override
    {
        if (length < 0 || length > size_)
            return VFW_E_BUFFER_OVERFLOW;
        length_ = length;
        return S_OK;
    }
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE **type) override
    {
        if (type == nullptr)
            return E_POINTER;
        *type = nullptr;
        if (!type_)
            return S_FALSE;
        *type = type_->NewTaskCopy();
        return *type != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE *type) override
    {
        type_ = type != nullptr ? std::optional<MediaType>(MediaType(*type)) : std::nullopt;
        return S_OK;
    }
    STDMETHODIMP IsDiscontinuity() override { return discontinuity_ ? S_OK : S_FALSE; }
    STDMETHODIMP SetDiscontinuity(BOOL value) override
    {
        return discontinuity_ = value != FALSE, S_OK;
    }
    STDMETHODIMP GetMediaTime(LONGLONG *start, LONGLONG *stop) override
    {
        if (start == nullptr || stop == nullptr)
            return E_POINTER;
        if (!mediaStart_)
            return VFW_E_MEDIA_TIME_NOT_SET;
        *start = *mediaStart_;
        *stop = *mediaStop_;
        return S_OK;
    }
    STDMETHODIMP SetMediaTime(LONGLONG *start, LONGLONG *stop) override
    {
        const bool both = start != nullptr && stop != nullptr;
        mediaStart_ = both ? std::optional<LONGLONG>(*start) : std::nullopt;
        mediaStop_ = both ? std::optional<LONGLONG>(*stop) : std::nullopt;
        return S_OK;
    }

private:
    ComPtr<IMemAllocator> allocator_; // keeps the buffers mapped while the sample lives
    MirroredAllocator &owner_;
    const std::size_t slot_;
    BYTE *const data_;
    const long size_;
    long length_;
    std::optional<REFERENCE_TIME> start_, stop_;
    std::optional<LONGLONG> mediaStart_, mediaStop_;
    std::optional<MediaType> type_;
    bool syncPoint_ = false, preroll_ = false, discontinuity_ = false;
};

class MirroredAllocator : public ComObject<MirroredAllocator, IMemAllocator> {
public:
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES *request, ALLOCATOR_PROPERTIES *actual) override
    {
        if (request == nullptr || actual == nullptr)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(mutex_);
        if (committed_)
            return VFW_E_ALREADY_COMMITTED;
        if (Outstanding() > 0)
            return VFW_E_BUFFERS_OUTSTANDING;
        const long align = request->cbAlign;
        if (align <= 0 || (align & (align - 1)) != 0)
            return VFW_E_BADALIGN;
        if (request->cBuffers <= 0 || request->cbBuffer <= 0 || request->cbPrefix < 0)
            return E_INVALIDARG;
        props_ = *request;
        memory_.Unmap(); // buffers of the new size are mapped at the next Commit
        *actual = props_;
        return S_OK;
    }
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES *props) override
    {
        if (props == nullptr)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(mutex_);
        *props = props_;
        return S_OK;
    }
    STDMETHODIMP Commit() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (props_.cBuffers <= 0)
            return VFW_E_SIZENOTSET;
        if (!memory_.Mapped()) {
            const SIZE_T slot = SlotBytes();
            if (!memory_.Map(slot * static_cast<SIZE_T>(props_.cBuffers)))
                return E_OUTOFMEMORY;
            free_.assign(static_cast<std::size_t>(props_.cBuffers), true);
        }
        committed_ = true;
        return S_OK;
    }
    STDMETHODIMP Decommit() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            committed_ = false;
        }
        changed_.notify_all(); // a thread waiting in GetBuffer leaves with VFW_E_NOT_COMMITTED
        return S_OK;
    }
    STDMETHODIMP GetBuffer(IMediaSample **sample, REFERENCE_TIME *start, REFERENCE_TIME *stop,
                           DWORD flags) override
    {
        if (sample == nullptr)
            return E_POINTER;
        *sample = nullptr;
        std::unique_lock<std::mutex> lock(mutex_);
        std::size_t slot = 0;
        for (;;) {
            if (!committed_)
                return VFW_E_NOT_COMMITTED;
            if (FreeSlot(&slot))
                break;
            if (flags & AM_GBF_NOWAIT)
                return VFW_E_TIMEOUT;
            changed_.wait(lock);
        }
        BYTE *data = memory_.Upper() + slot * SlotBytes() + props_.cbPrefix;
        auto *made = MakeObject<Sample>(this, slot, data, props_.cbBuffer);
        if (made == nullptr)
            return E_OUTOFMEMORY;
        free_[slot] = false;
        lock.unlock();
        made->SetTime(start, stop);
        *sample = made;
        return S_OK;
    }
    // Buffers come back when a sample's last reference goes (see Sample).
    STDMETHODIMP ReleaseBuffer(IMediaSample *sample) override
    {
        return sample == nullptr ? E_POINTER : S_OK;
    }

    void GiveBack(std::size_t slot)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (slot < free_.size())
                free_[slot] = true;
        }
        changed_.notify_all();
    }

private:
    SIZE_T SlotBytes() const
    {
        const auto align = static_cast<SIZE_T>(props_.cbAlign);
        const auto bytes = static_cast<SIZE_T>(props_.cbPrefix) + static_cast<SIZE_T>(props_.cbBuffer);
        return (bytes + align - 1) / align * align;
    }
    bool FreeSlot(std::size_t *slot) const
    {
        for (std::size_t i = 0; i < free_.size(); ++i)
            if (free_[i])
                return *slot = i, true;
        return false;
    }
    std::size_t Outstanding() const
    {
        std::size_t count = 0;
        for (bool isFree : free_)
            count += isFree ? 0 : 1;
        return count;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    ALLOCATOR_PROPERTIES props_{};
    MirroredMemory memory_;
    std::vector<bool> free_;
    bool committed_ = false;
};

Sample::Sample(MirroredAllocator *allocator, std::size_t slot, BYTE *data, long size)
    : allocator_(allocator), owner_(*allocator), slot_(slot), data_(data), size_(size), length_(size)
{
}

Sample::~Sample() { owner_.GiveBack(slot_); }

} // namespace

ComPtr<IMemAllocator> MakeMirroredAllocator()
{
    return MakeOwned<MirroredAllocator>();
}

} // namespace vcam
