// IAMCameraControl and IAMVideoProcAmp: ranges, defaults, and values kept by the device.
#include "filter.h"

namespace vcam {

// Passing true shares the filter's COM identity: QueryInterface, AddRef and Release all go to the
// filter. This object therefore has no lifetime of its own, and the plain reference filter_ stays
// valid as long as the filter owns it as a part.
template <typename Interface, Device::ControlSet kSet>
StandardControls<Interface, kSet>::StandardControls(CaptureFilter &filter)
    : ComObject<StandardControls<Interface, kSet>, Interface>(static_cast<IBaseFilter *>(&filter),
                                                              true),
      filter_(filter)
{
}

template <typename Interface, Device::ControlSet kSet>
STDMETHODIMP StandardControls<Interface, kSet>::GetRange(long property, long *minimum,
                                                         long *maximum, long *step,
                                                         long *defaultValue, long *capsFlags)
{
    // All five pointers are checked before anything is written, so a failing call leaves the
    // caller's variables untouched.
    if (minimum == nullptr || maximum == nullptr || step == nullptr || defaultValue == nullptr ||
        capsFlags == nullptr)
        return E_POINTER;
    // Asked before the property lookup, so an unusable device answers its own error even for a
    // property it doesn't have.
    if (HRESULT hr = filter_.Usable(); FAILED(hr))
        return hr;
    const StandardControlDef *def = filter_.DevicePtr()->FindControl(kSet, property);
    if (def == nullptr)
        return E_PROP_ID_UNSUPPORTED;
    *minimum = def->minimum;
    *maximum = def->maximum;
    *step = def->step;
    *defaultValue = def->defaultValue;
    *capsFlags = def->capsFlags;
    return S_OK;
}

template <typename Interface, Device::ControlSet kSet>
STDMETHODIMP StandardControls<Interface, kSet>::Set(long property, long value, long flags)
{
    if (HRESULT hr = filter_.Usable(); FAILED(hr))
        return hr;
    Device &device = *filter_.DevicePtr();
    const StandardControlDef *def = device.FindControl(kSet, property);
    if (def == nullptr)
        return E_PROP_ID_UNSUPPORTED;
    // The flags name exactly one mode, and one the control has.
    constexpr long kAuto = VideoProcAmp_Flags_Auto, kManual = VideoProcAmp_Flags_Manual;
    // Auto is 1 and Manual is 2, in the camera control flags too, so one test serves both
    // interfaces. Flags 0 or 3 fail the first half; Auto on a control whose capsFlags is 2 fails
    // the second, since 1 & 2 is 0.
    if ((flags != kAuto && flags != kManual) || (flags & def->capsFlags) == 0)
        return E_INVALIDARG;
    StandardControlValue current = device.GetControl(kSet, property);
    // The stored value is kept and only the mode changes, so a later Get answers the old value
    // with the automatic flag.
    if (flags == kAuto) {
        // In automatic mode the camera chooses the value; the one passed is not used.
        device.SetControl(kSet, property, {current.value, kAuto});
        return S_OK;
    }
    // Both bounds are allowed: with a range of 0 to 255, 255 is stored and 256 is refused, leaving
    // the earlier value and mode in place.
    if (value < def->minimum || value > def->maximum)
        return E_INVALIDARG;
    device.SetControl(kSet, property, {value, kManual});
    return S_OK;
}

template <typename Interface, Device::ControlSet kSet>
STDMETHODIMP StandardControls<Interface, kSet>::Get(long property, long *value, long *flags)
{
    if (value == nullptr || flags == nullptr)
        return E_POINTER;
    if (HRESULT hr = filter_.Usable(); FAILED(hr))
        return hr;
    Device &device = *filter_.DevicePtr();
    if (device.FindControl(kSet, property) == nullptr)
        return E_PROP_ID_UNSUPPORTED;
    StandardControlValue current = device.GetControl(kSet, property);
    *value = current.value;
    *flags = current.flags;
    return S_OK;
}

// The member bodies are in this source file, so other sources can link only to the instantiations
// named here; another interface needs its own line.
template class StandardControls<IAMCameraControl, Device::ControlSet::Camera>;
template class StandardControls<IAMVideoProcAmp, Device::ControlSet::ProcAmp>;

} // namespace vcam
