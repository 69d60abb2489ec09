// A node instance of the filter's topology: the kernel-streaming property interface of one node.
#pragma once

#include "platform.h"

#include <memory>

#include "com_object.h"
#include "device.h"

namespace vcam {

class NodeObject : public ComObject<NodeObject, IKsControl> {
public:
    // offerKsControl false: the instance exists but answers no IKsControl, as with a driver
    // whose node has no property handler.
    NodeObject(std::shared_ptr<Device> device, ULONG nodeId, bool offerKsControl);

    bool InterfaceRefused(REFIID iid) { return iid == __uuidof(IKsControl) && !offerKsControl_; }

    STDMETHODIMP KsProperty(PKSPROPERTY property, ULONG propertyLength, LPVOID data,
                            ULONG dataLength, ULONG *returned) override;
    STDMETHODIMP KsMethod(PKSMETHOD method, ULONG methodLength, LPVOID data, ULONG dataLength,
                          ULONG *returned) override;
    STDMETHODIMP KsEvent(PKSEVENT event, ULONG eventLength, LPVOID data, ULONG dataLength,
                         ULONG *returned) override;

private:
    // The driver's answer to one request; the reply lands in data.
    HRESULT Dispatch(const KSPROPERTY &property, ULONG propertyLength, BYTE *data, ULONG dataLength,
                     ULONG *returned);

    std::shared_ptr<Device> device_;
    [[maybe_unused]] const ULONG nodeId_;
    const bool offerKsControl_;
};

} // namespace vcam
