// IKsTopologyInfo of the filter: the camera terminal, processing unit, extension unit and
// streaming nodes, chained to the output pins.
#include <cstring>

#include "filter.h"
#include "xu_node.h"

namespace vcam {

namespace {

constexpr GUID kCategoryVideo = {
    0x6994AD05, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
constexpr GUID kCategoryCapture = {
    0x65E8773D, 0x8F56, 0x11D0, {0xA3, 0xB9, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
// get_NumCategories and get_Category both size themselves from this array, so an entry added here
// is counted and served with no other change.
const GUID kCategories[] = {kCategoryVideo, kCategoryCapture};

// The node chain in order, then the last node to each output pin.
std::vector<KSTOPOLOGY_CONNECTION> Connections(const DeviceModel &model)
{
    // With three nodes and a still pin this gives four links: node 0 to 1, node 1 to 2, then node
    // 2 to filter pin 0 and node 2 to filter pin 1. Without the still pin the fourth is left out.
    std::vector<KSTOPOLOGY_CONNECTION> connections;
    const auto nodes = static_cast<ULONG>(model.nodes.size());
    // nodes is unsigned, so the bound adds to i rather than subtracting from nodes.
    for (ULONG i = 0; i + 1 < nodes; ++i)
        connections.push_back({i, 0, i + 1, 1});
    connections.push_back({nodes - 1, 0, KSFILTER_NODE, 0});
    if (model.hasStillPin)
        connections.push_back({nodes - 1, 0, KSFILTER_NODE, 1});
    return connections;
}

} // namespace

STDMETHODIMP CaptureFilter::get_NumCategories(DWORD *count)
{
    if (count == nullptr)
        return E_POINTER;
    // The pointer test comes first, so a null pointer gives E_POINTER whatever state the filter is
    // in; the other getters keep this order.
    if (HRESULT hr = Usable(); FAILED(hr))
        return hr;
    *count = ARRAYSIZE(kCategories);
    return S_OK;
}

STDMETHODIMP CaptureFilter::get_Category(DWORD index, GUID *category)
{
    if (category == nullptr)
        return E_POINTER;
    if (HRESULT hr = Usable(); FAILED(hr))
        return hr;
    if (index >= ARRAYSIZE(kCategories))
        return E_INVALIDARG;
    *category = kCategories[index];
    return S_OK;
}

STDMETHODIMP CaptureFilter::get_NumConnections(DWORD *count)
{
    if (count == nullptr)
        return E_POINTER;
    if (HRESULT hr = Usable(); FAILED(hr))
        return hr;
    *count = static_cast<DWORD>(Connections(device_->Model()).size());
    return S_OK;
}

STDMETHODIMP CaptureFilter::get_ConnectionInfo(DWORD index, KSTOPOLOGY_CONNECTION *connection)
{
    if (connection == nullptr)
        return E_POINTER;
    if (HRESULT hr = Usable(); FAILED(hr))
        return hr;
    // The list is built again on each call by the same helper that get_NumConnections counts with,
    // so the valid indexes are 0 up to that count less one.
    auto connections = Connections(device_->Model());
    if (index >= connections.size())
        return E_INVALIDARG;
    *connection = connections[index];
    return S_OK;
}

STDMETHODIMP CaptureFilter::get_NodeName(DWORD nodeId, WCHAR *name, DWORD bufferSize,
                                         DWORD *nameLength)
{
    // Only the length is mandatory; name may be null when the caller is asking for the size.
    if (nameLength == nullptr)
        return E_POINTER;
    if (HRESULT hr = Usable(); FAILED(hr))
        return hr;
    const auto &nodes = device_->Model().nodes;
    if (nodeId >= nodes.size())
        return E_INVALIDARG;
    const wchar_t *text = nodes[nodeId].name;
    // Sizes in bytes, the terminator included.
    auto bytes = static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t));
    *nameLength = bytes;
    // A size query succeeds with just the length filled in. For a three-letter name that is (3 +
    // 1) * 2 = 8 bytes.
    if (name == nullptr || bufferSize == 0)
        return S_OK;
    // Nothing is copied into a short buffer, but the length is already set, so the caller can
    // allocate that many bytes and call again.
    if (bufferSize < bytes)
        return HRESULT_FROM_WIN32(ERROR_MORE_DATA);
    std::memcpy(name, text, bytes);
    return S_OK;
}

STDMETHODIMP CaptureFilter::get_NumNodes(DWORD *count)
{
    if (count == nullptr)
        return E_POINTER;
    if (HRESULT hr = Usable(); FAILED(hr))
        return hr;
    *count = static_cast<DWORD>(device_->Model().nodes.size());
    return S_OK;
}

STDMETHODIMP CaptureFilter::get_NodeType(DWORD nodeId, GUID *nodeType)
{
    if (nodeType == nullptr)
        return E_POINTER;
    if (HRESULT hr = Usable(); FAILED(hr))
        return hr;
    const auto &nodes = device_->Model().nodes;
    if (nodeId >= nodes.size())
        return E_INVALIDARG;
    *nodeType = nodes[nodeId].type;
    return S_OK;
}

STDMETHODIMP CaptureFilter::CreateNodeInstance(DWORD nodeId, REFIID iid, void **object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (HRESULT hr = Usable(); FAILED(hr))
        return hr;
    const DeviceModel &model = device_->Model();
    if (nodeId >= model.nodes.size())
        return E_INVALIDARG;
    // This refuses every valid node of the model, not just the extension unit; an out-of-range id
    // has already been answered with E_INVALIDARG.
    if (model.xu == XuPresence::NoInstance)
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    // With NoKsControl the node is still created, but its InterfaceRefused turns IKsControl down,
    // so the failure shows up in the query below and not here.
    ComPtr<NodeObject> node =
        MakeOwned<NodeObject>(device_, nodeId, model.xu != XuPresence::NoKsControl);
    if (node == nullptr)
        return E_OUTOFMEMORY;
    // The caller's reference comes from this query. The local one goes away on return, so a
    // refused interface leaves no node behind.
    return node->QueryInterface(iid, object);
}

} // namespace vcam
