/*
 * Walks a filter's pins and a list of media types through the COM enumerator interfaces, each with
 * an index that Next and Skip advance, Reset sets to zero and Clone passes on. Pins are read from
 * the live filter, media types from a vector the enumerator owns. The caller must release the pins
 * and free the types that Next returns.
 */
#include "enumerators.h"

#include "filter.h"
#include "output_pin.h"

namespace vcam {

namespace {

// IEnumXXX::Skip over a walk of total items.
HRESULT SkipPosition(ULONG &position, ULONG count, ULONG total)
{
    // With two items and position 1, skipping one reaches the end and succeeds; skipping two stops
    // at the end with S_FALSE.
    if (position + count > total) {
        position = total;
        return S_FALSE;
    }
    position += count;
    return S_OK;
}

} // namespace

// hold_ keeps the filter alive for as long as the plain reference filter_ is in use.
PinEnumerator::PinEnumerator(CaptureFilter &filter, ULONG position)
    : filter_(filter), hold_(static_cast<IBaseFilter *>(&filter)), position_(position)
{
}

STDMETHODIMP PinEnumerator::Next(ULONG count, IPin **pins, ULONG *fetched)
{
    if (pins == nullptr)
        return E_POINTER;
    ULONG done = 0;
    while (done < count && position_ < static_cast<ULONG>(filter_.PinCount())) {
        IPin *pin = filter_.Pin(static_cast<int>(position_++));
        pin->AddRef();
        pins[done++] = pin;
    }
    if (fetched != nullptr)
        *fetched = done;
    // Asking for five with two left gives two and S_FALSE; asking for none succeeds.
    return done == count ? S_OK : S_FALSE;
}

STDMETHODIMP PinEnumerator::Skip(ULONG count)
{
    return SkipPosition(position_, count, static_cast<ULONG>(filter_.PinCount()));
}

STDMETHODIMP PinEnumerator::Reset()
{
    position_ = 0;
    return S_OK;
}

STDMETHODIMP PinEnumerator::Clone(IEnumPins **clone)
{
    if (clone == nullptr)
        return E_POINTER;
    *clone = MakeObject<PinEnumerator>(filter_, position_);
    return *clone != nullptr ? S_OK : E_OUTOFMEMORY;
}

MediaTypeEnumerator::MediaTypeEnumerator(std::vector<MediaType> types, ULONG position)
    : types_(std::move(types)), position_(position)
{
}

STDMETHODIMP MediaTypeEnumerator::Next(ULONG count, AM_MEDIA_TYPE **types, ULONG *fetched)
{
    if (types == nullptr)
        return E_POINTER;
    ULONG done = 0;
    while (done < count && position_ < types_.size()) {
        AM_MEDIA_TYPE *copy = types_[position_].NewTaskCopy();
        // The position has not moved yet, so a type that could not be copied comes first in the
        // next call.
        if (copy == nullptr)
            break;
        ++position_;
        types[done++] = copy;
    }
    if (fetched != nullptr)
        *fetched = done;
    return done == count ? S_OK : S_FALSE;
}

STDMETHODIMP MediaTypeEnumerator::Skip(ULONG count)
{
    return SkipPosition(position_, count, static_cast<ULONG>(types_.size()));
}

STDMETHODIMP MediaTypeEnumerator::Reset()
{
    position_ = 0;
    return S_OK;
}

STDMETHODIMP MediaTypeEnumerator::Clone(IEnumMediaTypes **clone)
{
    if (clone == nullptr)
        return E_POINTER;
    *clone = MakeObject<MediaTypeEnumerator>(types_, position_);
    return *clone != nullptr ? S_OK : E_OUTOFMEMORY;
}

} // namespace vcam
