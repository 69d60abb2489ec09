// IAMStreamConfig of the output pins.
#include "filter.h"
#include "output_pin.h"

namespace vcam {

// Chooses the format that the next connection offers first and that Activate copies for the
// streaming thread. The checks run in a fixed order, so an unknown type is reported as invalid
// even while the filter runs, and setting the current format again outside the stopped state still
// gives VFW_E_NOT_STOPPED.
STDMETHODIMP OutputPin::SetFormat(AM_MEDIA_TYPE *type)
{
    std::lock_guard<std::recursive_mutex> lock(filter_.Lock());
    if (HRESULT hr = filter_.Usable(); FAILED(hr))
        return hr;
    if (filter_.DevicePtr()->RefuseSetFormat(index_))
        return E_FAIL;
    if (type == nullptr)
        return E_POINTER;
    std::optional<FormatChoice> choice = MatchMediaType(formats_, *type);
    if (!choice)
        return VFW_E_INVALIDMEDIATYPE;
    if (filter_.State() != State_Stopped)
        return VFW_E_NOT_STOPPED;
    if (peer_ != nullptr)
        // Setting the format the pin is connected with again changes nothing; another format
        // needs the pin disconnected first.
        return *choice == current_ ? S_OK : VFW_E_ALREADY_CONNECTED;
    current_ = *choice;
    return S_OK;
}

STDMETHODIMP OutputPin::GetFormat(AM_MEDIA_TYPE **type)
{
    if (type == nullptr)
        return E_POINTER;
    *type = nullptr;
    // Held while current_ is read, so that index and interval come from the same SetFormat.
    std::lock_guard<std::recursive_mutex> lock(filter_.Lock());
    if (HRESULT hr = filter_.Usable(); FAILED(hr))
        return hr;
    *type = MakeMediaType(formats_[current_.index], current_.interval).NewTaskCopy();
    return *type != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Counts one capability per format entry, not per frame interval.
STDMETHODIMP OutputPin::GetNumberOfCapabilities(int *count, int *size)
{
    if (count == nullptr || size == nullptr)
        return E_POINTER;
    if (HRESULT hr = filter_.Usable(); FAILED(hr))
        return hr;
    *count = static_cast<int>(formats_.size());
    *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    return S_OK;
}

// With three formats, indexes 0 to 2 succeed, 3 gives S_FALSE as the end of the list, and -1 gives
// E_INVALIDARG. The caller owns the returned type, and caps needs room for a
// VIDEO_STREAM_CONFIG_CAPS.
STDMETHODIMP OutputPin::GetStreamCaps(int index, AM_MEDIA_TYPE **type, BYTE *caps)
{
    if (type == nullptr || caps == nullptr)
        return E_POINTER;
    *type = nullptr;
    if (HRESULT hr = filter_.Usable(); FAILED(hr))
        return hr;
    if (index < 0)
        return E_INVALIDARG;
    if (static_cast<std::size_t>(index) >= formats_.size())
        return S_FALSE;
    const FormatEntry &entry = formats_[static_cast<std::size_t>(index)];
    *type = MakeMediaType(entry, entry.intervals.front()).NewTaskCopy();
    // Checked before caps is filled, so running out of memory leaves the caller's buffer
    // untouched.
    if (*type == nullptr)
        return E_OUTOFMEMORY;
    FillStreamCaps(entry, reinterpret_cast<VIDEO_STREAM_CONFIG_CAPS *>(caps));
    return S_OK;
}

} // namespace vcam
