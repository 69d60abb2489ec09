// The pin and media-type enumerators.
#pragma once

#include "platform.h"

#include <vector>

#include "com_object.h"
#include "media_types.h"

namespace vcam {

class CaptureFilter;

// Walks the filter's pins; holds the filter.
class PinEnumerator : public ComObject<PinEnumerator, IEnumPins> {
public:
    PinEnumerator(CaptureFilter &filter, ULONG position);

    STDMETHODIMP Next(ULONG count, IPin **pins, ULONG *fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumPins **clone) override;

private:
    CaptureFilter &filter_;
    ComPtr<IBaseFilter> hold_;
    ULONG position_;
};

// Walks a snapshot of a pin's types.
class MediaTypeEnumerator : public ComObject<MediaTypeEnumerator, IEnumMediaTypes> {
public:
    MediaTypeEnumerator(std::vector<MediaType> types, ULONG position);

    STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE **types, ULONG *fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumMediaTypes **clone) override;

private:
    std::vector<MediaType> types_;
    ULONG position_;
};

} // namespace vcam
