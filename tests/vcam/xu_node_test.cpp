// The filter's topology and the extension unit's node: KSP_NODE requests as a driver answers
// them, firmware state shared by the filter instances of a device, and the wire log.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "com_helpers.h"
#include "platform_extras.h"
#include "vcam_test.h"

namespace {

// The topology bit addresses a request to a node of the filter; a request without it is refused
// with ERROR_SET_NOT_FOUND, as a case below checks.
constexpr ULONG kGet = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY; // 0x10000001
constexpr ULONG kSet = KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY; // 0x10000002
// The index of the node of type KSNODETYPE_DEV_SPECIFIC, which the topology test confirms to be
// the one node of that type.
constexpr ULONG kXuNode = 2;

// The 32 bytes that a request carries in and its reply comes back in. They start as zeros, so a
// byte the test did not set and later finds nonzero was written by the device.
struct Buffer {
    BYTE bytes[32] = {};
};

// Builds a buffer from pairs of position and value, leaving the rest zero: {1, 0x06}, {2, 1} sets
// bytes 1 and 2. Positions are not checked and must lie between 0 and 31.
Buffer Bytes(std::initializer_list<std::pair<int, BYTE>> values)
{
    Buffer buffer;
    for (const auto &[position, value] : values)
        buffer.bytes[position] = value;
    return buffer;
}

// The defaults make a valid request to the extension unit, so a test changes just the part it
// wants refused. Both lengths are what the caller claims, not what is there: the structure is
// always a full KSP_NODE and the buffer always 32 bytes, so dataLength must not exceed 32. data is
// read and may be overwritten.
HRESULT Request(IKsControl *control, ULONG flags, ULONG selector, Buffer &data,
                ULONG node = kXuNode, const GUID &set = vcam::kXuPropertySet,
                ULONG propertyLength = sizeof(KSP_NODE), ULONG dataLength = 32,
                ULONG *returned = nullptr)
{
    KSP_NODE property{};
    property.Property.Set = set;
    property.Property.Id = selector;
    property.Property.Flags = flags;
    property.NodeId = node;
    ULONG ignored = 0;
    return control->KsProperty(reinterpret_cast<KSPROPERTY *>(&property), propertyLength,
                               data.bytes, dataLength, returned != nullptr ? returned : &ignored);
}

class VcamXuNode : public VcamTest {
protected:
    // The node's IKsControl, from a filter instance of its own, as the library opens it.
    ComPtr<IKsControl> OpenNode(const std::wstring &path)
    {
        // The filter and topology pointers are released on return, so the node must keep working
        // with nothing but the returned IKsControl held. A failure at any step gives null, also
        // when the node exists but has no IKsControl.
        ComPtr<IBaseFilter> filter = BindDevice(path);
        ComPtr<IKsTopologyInfo> topology;
        if (filter == nullptr || FAILED(filter.As(&topology)))
            return nullptr;
        ComPtr<IUnknown> node;
        ComPtr<IKsControl> control;
        if (SUCCEEDED(topology->CreateNodeInstance(kXuNode, IID_IUnknown, &node)))
            node.As(&control);
        return control;
    }
};

} // namespace

TEST_F(VcamXuNode, TheTopologyHasTheExtensionUnitAmongOtherNodes)
{
    ComPtr<IBaseFilter> filter = BindDevice(devices.Add().path);
    ComPtr<IKsTopologyInfo> topology;
    ASSERT_EQ(filter.As(&topology), S_OK);
    DWORD nodes = 0;
    ASSERT_EQ(topology->get_NumNodes(&nodes), S_OK);
    EXPECT_EQ(nodes, 4u);
    std::vector<DWORD> devSpecific;
    for (DWORD i = 0; i < nodes; ++i) {
        GUID type{};
        ASSERT_EQ(topology->get_NodeType(i, &type), S_OK);
        if (type == KSNODETYPE_DEV_SPECIFIC)
            devSpecific.push_back(i);
    }
    EXPECT_EQ(devSpecific, std::vector<DWORD>{kXuNode});
    GUID type{};
    // Valid indices run from 0 to 3, so the node count itself is the first one out of range.
    EXPECT_EQ(topology->get_NodeType(nodes, &type), E_INVALIDARG);

    DWORD length = 0;
    // A call with no buffer succeeds and gives the length needed, in bytes and not characters. For
    // this name that is 14 characters and the terminator, 15 * 2 = 30 bytes; the comparison below
    // needs the terminator to be included.
    ASSERT_EQ(topology->get_NodeName(kXuNode, nullptr, 0, &length), S_OK);
    std::vector<WCHAR> name(length / sizeof(WCHAR));
    ASSERT_EQ(topology->get_NodeName(kXuNode, name.data(), length, &length), S_OK);
    EXPECT_STREQ(name.data(), L"Extension Unit");
    // Four bytes hold two characters, too few for the name.
    EXPECT_EQ(topology->get_NodeName(kXuNode, name.data(), 4, &length),
              HRESULT_FROM_WIN32(ERROR_MORE_DATA));

    DWORD connections = 0, categories = 0;
    ASSERT_EQ(topology->get_NumConnections(&connections), S_OK);
    EXPECT_EQ(connections, 5u); // three links between the four nodes, one to each pin
    KSTOPOLOGY_CONNECTION link{};
    // The last link leaves the nodes: KSFILTER_NODE stands for the filter itself, and ToNodePin is
    // then the number of the filter's pin.
    ASSERT_EQ(topology->get_ConnectionInfo(connections - 1, &link), S_OK);
    EXPECT_EQ(link.ToNode, KSFILTER_NODE);
    EXPECT_EQ(link.ToNodePin, 1u);
    ASSERT_EQ(topology->get_NumCategories(&categories), S_OK);
    EXPECT_EQ(categories, 2u);
}

TEST_F(VcamXuNode, EachModelOffersTheNodeItsDriverHas)
{
    // What a model is expected to offer, checked from left to right: a node of the device-specific
    // type, an instance of the node asked for, and IKsControl on that instance. A missing instance
    // or interface ends the row, so ksControl is not looked at for VCAM_MODEL_XU_NO_NODE_INSTANCE.
    struct Case {
        int model;
        bool devSpecific, instance, ksControl;
    } cases[] = {
        {VCAM_MODEL_SUPPORTED, true, true, true},
        {VCAM_MODEL_NO_STILL_PIN, true, true, true},
        {VCAM_MODEL_NO_XU_NODE, false, true, true},
        {VCAM_MODEL_XU_NO_NODE_INSTANCE, true, false, false},
        {VCAM_MODEL_XU_NO_KSCONTROL, true, true, false},
        {VCAM_MODEL_OTHER_VENDOR, false, true, true},
    };
    for (const Case &c : cases) {
        ComPtr<IBaseFilter> filter = BindDevice(devices.Add(c.model).path);
        ComPtr<IKsTopologyInfo> topology;
        ASSERT_EQ(filter.As(&topology), S_OK) << c.model;
        DWORD nodes = 0;
        topology->get_NumNodes(&nodes);
        bool found = false;
        for (DWORD i = 0; i < nodes; ++i) {
            GUID type{};
            topology->get_NodeType(i, &type);
            found = found || type == KSNODETYPE_DEV_SPECIFIC;
        }
        EXPECT_EQ(found, c.devSpecific) << c.model;

        // The library asks for node 2 when it has the unit, and keeps node 0 when not.
        DWORD node = c.devSpecific ? kXuNode : 0;
        ComPtr<IUnknown> instance;
        HRESULT hr = topology->CreateNodeInstance(node, IID_IUnknown, &instance);
        EXPECT_EQ(SUCCEEDED(hr), c.instance) << c.model;
        if (!c.instance)
            continue;
        ComPtr<IKsControl> control;
        EXPECT_EQ(SUCCEEDED(instance.As(&control)), c.ksControl) << c.model;
        if (control == nullptr)
            continue;
        // The same SET goes to every model that got this far. On node 0 of a model without the
        // unit the property set is unknown, so the refusal concerns the set and not the node.
        Buffer data = Bytes({{1, 0x01}, {2, 1}});
        hr = Request(control.Get(), kSet, 7, data, node);
        EXPECT_EQ(hr, c.devSpecific ? S_OK : HRESULT_FROM_WIN32(ERROR_SET_NOT_FOUND)) << c.model;
    }
}

// An exchange takes two requests: the SET carries the command and returns no bytes, then a GET on
// the same selector fetches the 32-byte reply. In byte 2 of a selector 7 command, 2 writes the
// value that follows and 1 reads it.
TEST_F(VcamXuNode, ASetRunsTheCommandAndTheGetBringsItsReply)
{
    ComPtr<IKsControl> node = OpenNode(devices.Add().path);
    ASSERT_NE(node, nullptr);
    Buffer data = Bytes({{1, 0x01}, {2, 2}, {3, 0x2A}});
    // Starts at a value neither call should leave, so the 0 after the SET shows that the count was
    // really written.
    ULONG returned = 99;
    ASSERT_EQ(Request(node.Get(), kSet, 7, data, kXuNode, vcam::kXuPropertySet, sizeof(KSP_NODE), 32, &returned),
              S_OK);
    EXPECT_EQ(returned, 0u);
    ASSERT_EQ(Request(node.Get(), kGet, 7, data, kXuNode, vcam::kXuPropertySet, sizeof(KSP_NODE), 32, &returned),
              S_OK);
    EXPECT_EQ(returned, 32u);
    EXPECT_EQ(data.bytes[1], 0x01);
    EXPECT_EQ(data.bytes[3], 0x2A); // current
    // This byte and the status were zero in the request, so their values must come from the reply
    // and not from the buffer sent in.
    EXPECT_EQ(data.bytes[5], 255);  // maximum
    EXPECT_EQ(data.bytes[8], 1);    // status
}

TEST_F(VcamXuNode, ControlStateIsTheDevicesAcrossFilterInstancesUntilItIsRemoved)
{
    const VcamDevice camera = devices.Add();
    {
        // The first node is released at the end of this block, before the second is opened, so the
        // values read later must live in the device and not in a filter instance.
        ComPtr<IKsControl> first = OpenNode(camera.path);
        ASSERT_NE(first, nullptr);
        // The value goes high byte first: 0x0F * 256 + 0xA0 = 3840 + 160 = 4000.
        Buffer data = Bytes({{1, 0x06}, {2, 2}, {3, 0x0F}, {4, 0xA0}}); // white balance 4000
        ASSERT_EQ(Request(first.Get(), kSet, 7, data), S_OK);
        data = Bytes({{1, 0x02}, {2, 7}}); // scene mode 7
        ASSERT_EQ(Request(first.Get(), kSet, 6, data), S_OK);
    }
    ComPtr<IKsControl> second = OpenNode(camera.path);
    ASSERT_NE(second, nullptr);
    // A read command with the value bytes left at zero, so the 4000 found afterwards cannot be an
    // echo of the request.
    Buffer data = Bytes({{1, 0x06}, {2, 1}});
    ASSERT_EQ(Request(second.Get(), kSet, 7, data), S_OK);
    ASSERT_EQ(Request(second.Get(), kGet, 7, data), S_OK);
    EXPECT_EQ(data.bytes[3] * 256 + data.bytes[4], 4000);
    EXPECT_EQ(data.bytes[13], 1);
    // Selector 6 has a layout of its own: byte 1 is 2 to write and 1 to read, and the mode is in
    // byte 2.
    data = Bytes({{1, 0x01}});
    ASSERT_EQ(Request(second.Get(), kSet, 6, data), S_OK);
    ASSERT_EQ(Request(second.Get(), kGet, 6, data), S_OK);
    EXPECT_EQ(data.bytes[2], 7);
    second.Reset();

    // A device added anew starts from the defaults.
    devices.Vcam().RemoveDevice(camera.id);
    ComPtr<IKsControl> fresh = OpenNode(devices.Add().path);
    data = Bytes({{1, 0x06}, {2, 1}});
    Request(fresh.Get(), kSet, 7, data);
    ASSERT_EQ(Request(fresh.Get(), kGet, 7, data), S_OK);
    // 4600 is the default, and differs from the 4000 written to the removed device, so a leftover
    // of the old state would show.
    EXPECT_EQ(data.bytes[3] * 256 + data.bytes[4], 4600);
}

TEST_F(VcamXuNode, RequestsThatDoNotMatchTheUnitFailAsADriverFailsThem)
{
    ComPtr<IKsControl> node = OpenNode(devices.Add().path);
    ASSERT_NE(node, nullptr);
    const GUID otherSet = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    // Each row departs from a valid request in a single point, so the expected error can be put
    // down to that point. The structure length is one of them: sizeof(KSPROPERTY) is 24, which
    // leaves out the node id that the 32 bytes of a KSP_NODE include.
    struct Case {
        const char *what;
        ULONG flags, selector, node;
        const GUID *set;
        ULONG propertyLength, dataLength;
        HRESULT expected;
    } cases[] = {
        {"another property set", kSet, 7, kXuNode, &otherSet, sizeof(KSP_NODE), 32,
         HRESULT_FROM_WIN32(ERROR_SET_NOT_FOUND)},
        {"no topology flag", KSPROPERTY_TYPE_SET, 7, kXuNode, &vcam::kXuPropertySet, sizeof(KSP_NODE), 32,
         HRESULT_FROM_WIN32(ERROR_SET_NOT_FOUND)},
        {"another node", kSet, 7, 1, &vcam::kXuPropertySet, sizeof(KSP_NODE), 32,
         HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
        {"basic support", KSPROPERTY_TYPE_BASICSUPPORT | KSPROPERTY_TYPE_TOPOLOGY, 7, kXuNode,
         &vcam::kXuPropertySet, sizeof(KSP_NODE), 32, E_INVALIDARG},
        {"a KSPROPERTY, not a KSP_NODE", kSet, 7, kXuNode, &vcam::kXuPropertySet, sizeof(KSPROPERTY), 32,
         E_INVALIDARG},
        {"a short data buffer", kGet, 7, kXuNode, &vcam::kXuPropertySet, sizeof(KSP_NODE), 16,
         HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)},
        {"a SET of the firmware version", kSet, 1, kXuNode, &vcam::kXuPropertySet, sizeof(KSP_NODE), 32,
         HRESULT_FROM_WIN32(ERROR_GEN_FAILURE)},
    };
    for (const Case &c : cases) {
        // Built anew for each row, so that nothing a call writes into the buffer reaches the next
        // one.
        Buffer data = Bytes({{1, 0x01}, {2, 1}});
        EXPECT_EQ(Request(node.Get(), c.flags, c.selector, data, c.node, *c.set, c.propertyLength,
                          c.dataLength),
                  c.expected)
            << c.what;
    }
    // Request always passes a structure and a buffer, so the null pointers need calls made by
    // hand.
    KSP_NODE property{};
    property.Property.Set = vcam::kXuPropertySet;
    property.Property.Id = 7;
    property.Property.Flags = kGet;
    property.NodeId = kXuNode;
    ULONG returned = 0;
    EXPECT_EQ(node->KsProperty(reinterpret_cast<KSPROPERTY *>(&property), sizeof(property), nullptr,
                               32, &returned),
              E_POINTER);
    EXPECT_EQ(node->KsProperty(nullptr, sizeof(property), nullptr, 32, &returned), E_POINTER);
}

TEST_F(VcamXuNode, TheWireLogKeepsEachRequestAndReplyInOrder)
{
    const VcamDevice camera = devices.Add();
    ComPtr<IKsControl> node = OpenNode(camera.path);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(VcamWireLogCount(camera.id), 0);
    Buffer data = Bytes({{1, 0x0E}, {2, 2}, {3, 55}});
    ASSERT_EQ(Request(node.Get(), kSet, 7, data), S_OK);
    ASSERT_EQ(Request(node.Get(), kGet, 7, data), S_OK);
    Buffer other = Bytes({{1, 1}});
    // Node 3 exists but is not the extension unit. The request fails, and is logged all the same
    // as the third record.
    Request(node.Get(), kGet, 7, other, 3);
    ASSERT_EQ(VcamWireLogCount(camera.id), 3);

    VcamWireRecord set{}, get{}, wrongNode{};
    ASSERT_EQ(VcamWireLogGet(camera.id, 0, &set), 0);
    ASSERT_EQ(VcamWireLogGet(camera.id, 1, &get), 0);
    ASSERT_EQ(VcamWireLogGet(camera.id, 2, &wrongNode), 0);
    // Three records have the indices 0 to 2; the first index past them is refused.
    EXPECT_EQ(VcamWireLogGet(camera.id, 3, &set), -1);
    EXPECT_EQ(set.set, vcam::kXuPropertySet);
    EXPECT_EQ(set.selector, 7u);
    EXPECT_EQ(set.flags, 0x10000002u);
    EXPECT_EQ(get.flags, 0x10000001u);
    EXPECT_EQ(set.nodeId, kXuNode);
    EXPECT_EQ(set.propertyLength, sizeof(KSP_NODE));
    EXPECT_EQ(set.dataLength, 32u);
    EXPECT_EQ(set.request[1], 0x0E);
    EXPECT_EQ(set.request[3], 55);
    EXPECT_EQ(get.request[3], 55) << "the GET arrives with the SET's buffer";
    EXPECT_EQ(get.reply[3], 55);
    // Byte 4 was zero in the request and is 1 in the reply, so the record keeps the two apart
    // although the caller's buffer was overwritten in place.
    EXPECT_EQ(get.reply[4], 1);
    EXPECT_EQ(get.result, S_OK);
    EXPECT_EQ(get.threadId, GetCurrentThreadId());
    EXPECT_EQ(wrongNode.nodeId, 3u);
    EXPECT_EQ(wrongNode.result, HRESULT_FROM_WIN32(ERROR_NOT_FOUND));

    VcamWireLogClear(camera.id);
    EXPECT_EQ(VcamWireLogCount(camera.id), 0);
    // An unknown device gives -1, which keeps it distinct from the 0 of an empty log.
    EXPECT_EQ(VcamWireLogCount(-5), -1);
}

TEST_F(VcamXuNode, FirmwareVersionAndUniqueIdCarryTheBytesATestSets)
{
    const VcamDevice camera = devices.Add();
    const BYTE version[6] = {1, 2, 0x01, 0x00, 0x00, 0x2A};
    const BYTE id[8] = {0x11, 0x22, 0x33, 0x44, 0xA0, 0xB1, 0x0C, 0x0D};
    ASSERT_EQ(VcamSetFirmwareVersionBytes(camera.id, version), 0);
    ASSERT_EQ(VcamSetUniqueIdBytes(camera.id, id), 0);
    // The refused null leaves the id set just before in place, as the comparisons below show.
    EXPECT_EQ(VcamSetUniqueIdBytes(camera.id, nullptr), -1);
    ComPtr<IKsControl> node = OpenNode(camera.path);
    ASSERT_NE(node, nullptr);

    Buffer reply;
    // The version needs no SET first: one GET brings its six bytes at positions 1 to 6.
    ASSERT_EQ(Request(node.Get(), kGet, 1, reply), S_OK);
    EXPECT_EQ(std::memcmp(reply.bytes + 1, version, 6), 0);

    // The eight bytes of the id come in two halves, chosen by byte 1 of the SET. With 0 the first
    // four arrive at positions 1 to 4, here 11 22 33 44; with 1 the other four arrive at positions
    // 2 to 5, here A0 B1 0C 0D.
    Buffer data;
    ASSERT_EQ(Request(node.Get(), kSet, 2, data), S_OK);
    ASSERT_EQ(Request(node.Get(), kGet, 2, data), S_OK);
    EXPECT_EQ(std::memcmp(data.bytes + 1, id, 4), 0);
    data.bytes[1] = 1;
    ASSERT_EQ(Request(node.Get(), kSet, 2, data), S_OK);
    ASSERT_EQ(Request(node.Get(), kGet, 2, data), S_OK);
    EXPECT_EQ(std::memcmp(data.bytes + 2, id + 4, 4), 0);
}

// Reads the id of three cameras that are all present at once, since the devices stay until
// TearDown, and compares each with the ones before it.
TEST_F(VcamXuNode, EveryDeviceHasAUniqueIdOfItsOwn)
{
    std::vector<std::vector<BYTE>> ids;
    for (int i = 0; i < 3; ++i) {
        ComPtr<IKsControl> node = OpenNode(devices.Add().path);
        ASSERT_NE(node, nullptr);
        Buffer data;
        Request(node.Get(), kSet, 2, data);
        Request(node.Get(), kGet, 2, data);
        std::vector<BYTE> id(data.bytes + 1, data.bytes + 5);
        // Asks for the second half. Its bytes start one position later than those of the first
        // half, hence the different ranges copied into id.
        data.bytes[1] = 1;
        Request(node.Get(), kSet, 2, data);
        Request(node.Get(), kGet, 2, data);
        id.insert(id.end(), data.bytes + 2, data.bytes + 6);
        for (const auto &earlier : ids)
            EXPECT_NE(id, earlier);
        ids.push_back(id);
    }
}
