/*
 * Answers kernel-streaming requests made on a topology node. KsProperty notes the request, lets a
 * removed device or a pending failure answer first, and otherwise passes it to Dispatch, which
 * checks the property set, flags, node, request type and buffer before it calls the device's
 * Firmware. The outcome is then written to the device's wire log. Methods and events have no sets
 * here and are refused. The node shares ownership of the Device, so a client may keep the node
 * after the filter has gone.
 */
#include "xu_node.h"

#include <algorithm>
#include <cstring>

namespace vcam {

namespace {
// Separates the request type from modifier bits such as KSPROPERTY_TYPE_TOPOLOGY, which Dispatch
// tests on its own.
constexpr ULONG kRequestFlags =
    KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_BASICSUPPORT;
} // namespace

NodeObject::NodeObject(std::shared_ptr<Device> device, ULONG nodeId, bool offerKsControl)
    : device_(std::move(device)), nodeId_(nodeId), offerKsControl_(offerKsControl)
{
}

STDMETHODIMP NodeObject::KsProperty(PKSPROPERTY property, ULONG propertyLength, LPVOID data,
                                    ULONG dataLength, ULONG *returned)
{
    if (returned != nullptr)
        *returned = 0;
    // Both failures return before the record exists, so a request without a full KSPROPERTY header
    // is not logged.
    if (property == nullptr || propertyLength < sizeof(KSPROPERTY))
        return property == nullptr ? E_POINTER : E_INVALIDARG;

    VcamWireRecord record{};
    record.set = property->Set;
    record.selector = property->Id;
    record.flags = property->Flags;
    // NodeId lies beyond the plain KSPROPERTY header, so it is read only when the caller's length
    // covers it; otherwise the log shows 0xFFFFFFFF.
    record.nodeId = propertyLength >= sizeof(KSP_NODE)
                        ? reinterpret_cast<const KSP_NODE *>(property)->NodeId
                        : 0xFFFFFFFF;
    record.propertyLength = propertyLength;
    record.dataLength = dataLength;
    record.threadId = GetCurrentThreadId();
    auto *bytes = static_cast<BYTE *>(data);
    // At most 32 bytes are logged: a 60-byte buffer shows its first 32, a null one shows none. The
    // request must be copied now because a GET overwrites the same buffer.
    const std::size_t shown = bytes == nullptr ? 0 : std::min<std::size_t>(dataLength, 32);
    if (shown > 0)
        std::memcpy(record.request, bytes, shown);

    // Removal outranks a pending failure, and then TakePropertyFailure is not called at all. When
    // it returns true it has supplied hr, and Dispatch is skipped.
    HRESULT hr = S_OK;
    if (device_->Removed())
        hr = kDeviceRemoved;
    else if (!device_->TakePropertyFailure(&hr))
        hr = Dispatch(*property, propertyLength, bytes, dataLength, returned);

    // Only a successful GET changes the buffer; for a SET or a failed request this repeats the
    // request bytes.
    if (shown > 0)
        std::memcpy(record.reply, bytes, shown);
    record.result = hr;
    device_->LogWire(record);
    return hr;
}

HRESULT NodeObject::Dispatch(const KSPROPERTY &property, ULONG propertyLength, BYTE *data,
                             ULONG dataLength, ULONG *returned)
{
    const DeviceModel &model = device_->Model();
    // The unit's set exists only on its node, addressed as a topology request.
    if (property.Set != kXuPropertySet || model.xuNode < 0)
        return HRESULT_FROM_WIN32(ERROR_SET_NOT_FOUND);
    if ((property.Flags & KSPROPERTY_TYPE_TOPOLOGY) == 0)
        return HRESULT_FROM_WIN32(ERROR_SET_NOT_FOUND);
    if (propertyLength < sizeof(KSP_NODE))
        return E_INVALIDARG;
    const auto &node = reinterpret_cast<const KSP_NODE &>(property);
    // The node is taken from the request itself, not from the instance the call arrived on.
    if (node.NodeId != static_cast<ULONG>(model.xuNode))
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    const ULONG request = property.Flags & kRequestFlags;
    // Exactly one of GET and SET must be present; both together, neither, or a basic-support query
    // ends here.
    if (request != KSPROPERTY_TYPE_GET && request != KSPROPERTY_TYPE_SET)
        return E_INVALIDARG;
    if (data == nullptr)
        return E_POINTER;
    // A larger buffer is accepted, but only its first kXuDataSize bytes are used.
    if (dataLength < kXuDataSize) {
        if (returned != nullptr)
            *returned = kXuDataSize; // the size the control needs
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    }

    if (request == KSPROPERTY_TYPE_SET) {
        XuData command;
        std::memcpy(command.data(), data, kXuDataSize);
        // A successful SET leaves returned at the 0 that KsProperty stored, since no data comes
        // back.
        bool accepted =
            device_->WithFirmware([&](Firmware &f) { return f.Set(property.Id, command); });
        // A read-only control stalls the request on the bus.
        return accepted ? S_OK : HRESULT_FROM_WIN32(ERROR_GEN_FAILURE);
    }
    XuData reply = device_->WithFirmware([&](Firmware &f) { return f.Get(property.Id); });
    std::memcpy(data, reply.data(), kXuDataSize);
    if (returned != nullptr)
        *returned = kXuDataSize;
    return S_OK;
}

STDMETHODIMP NodeObject::KsMethod(PKSMETHOD, ULONG, LPVOID, ULONG, ULONG *returned)
{
    if (returned != nullptr)
        *returned = 0;
    return device_->Removed() ? kDeviceRemoved : HRESULT_FROM_WIN32(ERROR_SET_NOT_FOUND);
}

STDMETHODIMP NodeObject::KsEvent(PKSEVENT, ULONG, LPVOID, ULONG, ULONG *returned)
{
    if (returned != nullptr)
        *returned = 0;
    return device_->Removed() ? kDeviceRemoved : HRESULT_FROM_WIN32(ERROR_SET_NOT_FOUND);
}

} // namespace vcam
