// A camera is its model and serial number: its device path, its entry's name (the moniker's
// display name, which applications keep to find the camera again), its unique identifier and the
// mark in its pictures follow from the two. Two cameras are two; the same camera added again is
// the same device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "capture_graph.h"
#include "com_holders.h"
#include "platform_extras.h"
#include "vcam_test.h"

namespace {

using VcamIdentity = VcamTest;

struct Identity {
    std::wstring path;
    std::wstring displayName;
    std::vector<BYTE> uniqueId; // empty for a model without the extension unit
    std::vector<BYTE> firstFrame;
};

std::wstring DisplayName(IMoniker *moniker)
{
    ComPtr<IBindCtx> context;
    TaskMemPtr<wchar_t> name;
    if (FAILED(CreateBindCtx(0, &context)) ||
        FAILED(moniker->GetDisplayName(context.Get(), nullptr, name.Put())) ||
        name.Get() == nullptr)
        return L"";
    return name.Get();
}

// The eight bytes the extension unit reports: two requests, the low half then the high half.
std::vector<BYTE> UniqueId(IBaseFilter *filter)
{
    ComPtr<IKsTopologyInfo> topology;
    ComPtr<IUnknown> node;
    ComPtr<IKsControl> control;
    if (FAILED(filter->QueryInterface(IID_PPV_ARGS(&topology))) ||
        FAILED(topology->CreateNodeInstance(2, IID_IUnknown, &node)) || FAILED(node.As(&control)))
        return {};
    std::vector<BYTE> id;
    for (BYTE half : {0, 1}) {
        BYTE data[32] = {};
        data[1] = half;
        KSP_NODE property{};
        property.Property.Set = vcam::kXuPropertySet;
        property.Property.Id = 2;
        property.NodeId = 2;
        ULONG returned = 0;
        for (ULONG flags : {KSPROPERTY_TYPE_SET, KSPROPERTY_TYPE_GET}) {
            property.Property.Flags = flags | KSPROPERTY_TYPE_TOPOLOGY;
            if (FAILED(control->KsProperty(reinterpret_cast<KSPROPERTY *>(&property),
                                           sizeof(property), data, 32, &returned)))
                return {};
        }
        const BYTE *bytes = data + (half == 0 ? 1 : 2);
        id.insert(id.end(), bytes, bytes + 4);
    }
    return id;
}

// What a host can learn of the camera at path: its entry, its extension unit and its first frame
// (the power-up format, RGB32 640x480: frame 0 of every stream).
Identity IdentityOf(const std::wstring &path)
{
    Identity identity;
    identity.path = path;
    ComPtr<IMoniker> moniker = FindDeviceMoniker(path);
    if (moniker == nullptr)
        return identity;
    identity.displayName = DisplayName(moniker.Get());
    ComPtr<IBaseFilter> filter;
    if (FAILED(moniker->BindToObject(nullptr, nullptr, IID_PPV_ARGS(&filter))))
        return identity;
    identity.uniqueId = UniqueId(filter.Get());
    CaptureGraph graph;
    if (graph.Build(filter.Get(), VCAM_PIN_CAPTURE) == S_OK && SUCCEEDED(graph.Run()) &&
        graph.WaitForSamples(1))
        identity.firstFrame = graph.Samples().First().bytes;
    return identity;
}

struct Camera {
    int model;
    const wchar_t *serial;
};

// Cameras without a start-up delay (the test waits for a frame of each).
const Camera kCameras[] = {
    {VCAM_MODEL_SUPPORTED, L"SN-0001"},
    {VCAM_MODEL_SUPPORTED, L"SN-0002"},
    {VCAM_MODEL_NO_STILL_PIN, L"SN-0001"}, // another model with the same serial
    {VCAM_MODEL_OTHER_VENDOR, L"SN-0001"},
    {VCAM_MODEL_SUPPORTED, nullptr}, // the next default serial
};

} // namespace

TEST_F(VcamIdentity, DistinctCamerasAreDistinctAndTheSameCameraAddedAgainIsTheSameDevice)
{
    std::vector<Identity> first;
    std::vector<int> ids;
    for (const Camera &c : kCameras) {
        const VcamDevice camera = AddCamera(FastCamera(c.model, c.serial));
        ASSERT_GE(camera.id, 0);
        ids.push_back(camera.id);
        first.push_back(IdentityOf(camera.path));
    }
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(first[i].displayName.empty());
        EXPECT_FALSE(first[i].firstFrame.empty());
        EXPECT_EQ(first[i].uniqueId.empty(), kCameras[i].model == VCAM_MODEL_OTHER_VENDOR);
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(first[i].path, first[j].path) << j;
            EXPECT_NE(first[i].displayName, first[j].displayName) << j;
            EXPECT_TRUE(first[i].firstFrame != first[j].firstFrame) << j;
            if (!first[i].uniqueId.empty() && !first[j].uniqueId.empty()) {
                EXPECT_NE(first[i].uniqueId, first[j].uniqueId) << j;
            }
        }
    }
    // The entry is named for model and serial, so the enumerator lists cameras that were added
    // without a serial in the order they came.
    EXPECT_NE(first[0].displayName.find(L"SN-0001"), std::wstring::npos) << first[0].displayName;
    EXPECT_NE(first[4].displayName.find(L"VC000001"), std::wstring::npos) << first[4].displayName;

    // A camera that is plugged in already cannot come twice.
    EXPECT_EQ(AddCamera(FastCamera(VCAM_MODEL_SUPPORTED, L"SN-0001")).id, -1);

    // Added again, after a removal or an unplug, in the other order: the same devices. The
    // camera added without a serial comes back by the serial it was given.
    for (std::size_t i = 0; i < ids.size(); ++i)
        ASSERT_EQ(i % 2 == 0 ? VcamRemoveDevice(ids[i]) : VcamUnplug(ids[i]), 0);
    for (std::size_t i = std::size(kCameras); i-- > 0;) {
        SCOPED_TRACE(i);
        const wchar_t *serial = kCameras[i].serial != nullptr ? kCameras[i].serial : L"VC000001";
        const VcamDevice again = AddCamera(FastCamera(kCameras[i].model, serial));
        ASSERT_GE(again.id, 0);
        const Identity identity = IdentityOf(again.path);
        EXPECT_EQ(identity.path, first[i].path);
        EXPECT_EQ(identity.displayName, first[i].displayName);
        EXPECT_EQ(identity.uniqueId, first[i].uniqueId);
        EXPECT_TRUE(identity.firstFrame == first[i].firstFrame);
    }
}

TEST_F(VcamIdentity, SerialsAreWhatAUsbStringDescriptorHolds)
{
    struct Case {
        const wchar_t *serial;
        bool accepted;
    } cases[] = {
        {L"A", true},
        {L"abc-DEF_012.9", true},
        {L"12345678901234567890123456789012", true},
        {L"123456789012345678901234567890123", false}, // 33 characters
        {L"", false},
        {L"back\\slash", false}, // would name another registry key
        {L"with space", false},
        {L"n\u00e4me", false},
    };
    for (const Case &c : cases) {
        const VcamDevice camera = AddCamera(FastCamera(VCAM_MODEL_SUPPORTED, c.serial));
        EXPECT_EQ(camera.id >= 0, c.accepted) << static_cast<int>(std::wcslen(c.serial));
        if (camera.id >= 0) {
            EXPECT_NE(FindDeviceMoniker(camera.path), nullptr);
        }
    }
}
