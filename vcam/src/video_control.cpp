// IAMVideoControl of the filter: the still trigger and the frame-rate lists.
#include <algorithm>
#include <cstring>

#include "filter.h"
#include "output_pin.h"

namespace vcam {

namespace {

// The capture pin has no modes; the still pin takes a trigger from software or the button.
long PinCaps(int index)
{
    // Index 0 is the capture pin. The result is both what GetCaps reports and the mask of bits
    // SetMode accepts, so a flag added here becomes settable too.
    return index == 0 ? 0 : (VideoControlFlag_Trigger | VideoControlFlag_ExternalTriggerEnable);
}

// The capability index and size a caller names, or null when they do not agree.
const FormatEntry *NamedFormat(OutputPin &pin, long index, SIZE dimensions)
{
    // The sign is tested before the cast, since a negative long would turn into a huge unsigned
    // index.
    if (index < 0 || static_cast<std::size_t>(index) >= pin.Formats().size())
        return nullptr;
    const FormatEntry &entry = pin.Formats()[static_cast<std::size_t>(index)];
    // Both width and height must match the entry at that index; the callers turn the null into
    // E_INVALIDARG.
    if (entry.width != dimensions.cx || entry.height != dimensions.cy)
        return nullptr;
    return &entry;
}

} // namespace

STDMETHODIMP CaptureFilter::GetCaps(IPin *pin, long *flags)
{
    if (pin == nullptr || flags == nullptr)
        return E_POINTER;
    if (HRESULT hr = Usable(); FAILED(hr))
        return hr;
    int index = PinIndex(pin);
    if (index < 0)
        return E_INVALIDARG;
    *flags = PinCaps(index);
    return S_OK;
}

STDMETHODIMP CaptureFilter::SetMode(IPin *pin, long mode)
{
    if (pin == nullptr)
        return E_POINTER;
    if (HRESULT hr = Usable(); FAILED(hr))
        return hr;
    int index = PinIndex(pin);
    if (index < 0)
        return E_INVALIDARG;
    // One unsupported bit rejects the whole call before anything has changed. The capture pin's
    // mask is 0, so the only mode it takes is 0.
    if ((mode & ~PinCaps(index)) != 0)
        return E_INVALIDARG;
    OutputPin *target = Pin(index);
    // The trigger goes before the mode flags are stored, so a refused trigger leaves the pin's
    // earlier mode as it was.
    if ((mode & VideoControlFlag_Trigger) != 0) {
        if (device_->RefuseTrigger())
            return E_FAIL;
        target->Trigger();
    }
    // The trigger is an action, not a mode that stays set.
    target->SetModeFlags(mode & ~VideoControlFlag_Trigger);
    return S_OK;
}

STDMETHODIMP CaptureFilter::GetMode(IPin *pin, long *mode)
{
    if (pin == nullptr || mode == nullptr)
        return E_POINTER;
    if (HRESULT hr = Usable(); FAILED(hr))
        return hr;
    int index = PinIndex(pin);
    if (index < 0)
        return E_INVALIDARG;
    *mode = Pin(index)->Mode();
    return S_OK;
}

STDMETHODIMP CaptureFilter::GetCurrentActualFrameRate(IPin *pin, LONGLONG *interval)
{
    if (pin == nullptr || interval == nullptr)
        return E_POINTER;
    if (HRESULT hr = Usable(); FAILED(hr))
        return hr;
    int index = PinIndex(pin);
    if (index < 0)
        return E_INVALIDARG;
    OutputPin *target = Pin(index);
    // The interval is read from the pin's current format, and is reported only while the pin is
    // connected.
    if (!target->Connected())
        return VFW_E_NOT_CONNECTED;
    *interval = target->Current().interval;
    return S_OK;
}

STDMETHODIMP CaptureFilter::GetMaxAvailableFrameRate(IPin *pin, long index, SIZE dimensions,
                                                     LONGLONG *interval)
{
    if (pin == nullptr || interval == nullptr)
        return E_POINTER;
    if (HRESULT hr = Usable(); FAILED(hr))
        return hr;
    int pinIndex = PinIndex(pin);
    if (pinIndex < 0)
        return E_INVALIDARG;
    // The highest rate is the shortest interval, counted in 100 ns units: from 333333, 666666 and
    // 1000000 the answer is 333333, about 30 frames a second. The entry must list at least one
    // interval, because the minimum is dereferenced without a test.
    const FormatEntry *entry = NamedFormat(*Pin(pinIndex), index, dimensions);
    if (entry == nullptr)
        return E_INVALIDARG;
    *interval = *std::min_element(entry->intervals.begin(), entry->intervals.end());
    return S_OK;
}

STDMETHODIMP CaptureFilter::GetFrameRateList(IPin *pin, long index, SIZE dimensions, long *listSize,
                                             LONGLONG **frameRates)
{
    if (pin == nullptr || listSize == nullptr)
        return E_POINTER;
    // Cleared ahead of the remaining checks, so a caller that frees the pointer after a failure
    // finds null and not a stale value.
    if (frameRates != nullptr)
        *frameRates = nullptr;
    if (HRESULT hr = Usable(); FAILED(hr))
        return hr;
    // This failure comes before the pin and format checks, so it also hides an invalid pin or
    // index.
    if (device_->FailFrameRateList())
        return E_FAIL;
    int pinIndex = PinIndex(pin);
    if (pinIndex < 0)
        return E_INVALIDARG;
    const FormatEntry *entry = NamedFormat(*Pin(pinIndex), index, dimensions);
    if (entry == nullptr)
        return E_INVALIDARG;
    *listSize = static_cast<long>(entry->intervals.size());
    if (frameRates == nullptr)
        return S_OK; // the caller asked for the size only
    // listSize counts entries while the allocation is in bytes: three intervals report 3 and take
    // 3 * 8 = 24 bytes. The block comes from the COM task allocator, so the caller owns it and
    // releases it with CoTaskMemFree.
    std::size_t bytes = entry->intervals.size() * sizeof(LONGLONG);
    *frameRates = static_cast<LONGLONG *>(CoTaskMemAlloc(bytes));
    if (*frameRates == nullptr)
        return E_OUTOFMEMORY;
    std::memcpy(*frameRates, entry->intervals.data(), bytes);
    return S_OK;
}

} // namespace vcam
