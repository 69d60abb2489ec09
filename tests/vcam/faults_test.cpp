// The fault switches of the control API: each one bites, and each one lets go.
#include <gtest/gtest.h>

#include "com_helpers.h"
#include "platform_extras.h"
#include "vcam_test.h"

namespace {

// The tests bind a filter to a camera of their own, turn one fault on through the vcam's control
// calls, and check the result a host gets; the same request made after the fault is lifted must
// succeed. Property requests go through Node(), which finds the node's IKsControl, and Request(),
// which sends them. Format requests go through Config(), and the others through interfaces of the
// filter itself. Switches are set by camera id, and a control call given an unknown id or a value
// out of range answers -1.
constexpr ULONG kGet = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY;
constexpr ULONG kSet = KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY;

class VcamFaults : public VcamTest {
protected:
    void SetUp() override
    {
        camera = devices.Add();
        filter = BindDevice(camera.path);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use filter without
        // checking it.
        ASSERT_NE(filter, nullptr);
    }
    void TearDown() override
    {
        // The member would otherwise live until the fixture is destroyed, which is after the base
        // class's TearDown has run.
        filter.Reset();
        VcamTest::TearDown();
    }

    // Null when the filter has no topology, the node cannot be instantiated or it lacks
    // IKsControl, so callers assert on the result before using it.
    ComPtr<IKsControl> Node()
    {
        ComPtr<IKsTopologyInfo> topology;
        ComPtr<IUnknown> node;
        ComPtr<IKsControl> control;
        if (SUCCEEDED(filter.As(&topology)) &&
            SUCCEEDED(topology->CreateNodeInstance(2, IID_IUnknown, &node)))
            node.As(&control);
        return control;
    }

    // data is the input of a SET and the output of a GET. The 32 in the parameter is not enforced
    // by the language, so a caller must really pass 32 bytes.
    static HRESULT Request(IKsControl *node, ULONG flags, BYTE data[32])
    {
        KSP_NODE property{};
        property.Property.Set = vcam::kXuPropertySet;
        property.Property.Id = 7;
        // The topology bit in both flag sets addresses the request to a node, which is what makes
        // NodeId count. It has to be the node that Node() instantiated.
        property.Property.Flags = flags;
        property.NodeId = 2;
        ULONG returned = 0;
        // A KSP_NODE begins with its KSPROPERTY, hence the cast; the length passed is that of the
        // whole structure, so that NodeId is included.
        return node->KsProperty(reinterpret_cast<KSPROPERTY *>(&property), sizeof(property), data,
                                32, &returned);
    }

    // The pin must exist, since As is called on it unchecked; the result is null if the pin does
    // not answer for the interface.
    ComPtr<IAMStreamConfig> Config(int pin)
    {
        ComPtr<IAMStreamConfig> config;
        PinOf(filter.Get(), pin).As(&config);
        return config;
    }

    VcamDevice camera;
    ComPtr<IBaseFilter> filter;
};

} // namespace

TEST_F(VcamFaults, TheNextPropertyCallsFailWithTheGivenResultAndThenWorkAgain)
{
    ComPtr<IKsControl> node = Node();
    ASSERT_NE(node, nullptr);
    // The count covers SET and GET alike: the first SET and the first GET use up the two failures,
    // and the third call works.
    ASSERT_EQ(VcamFailPropertyCalls(camera.id, 2, E_ACCESSDENIED), 0);
    // The bytes not listed are zero, so data[8] can only become 1 when a GET fills it in.
    BYTE data[32] = {0, 0x01, 1};
    EXPECT_EQ(Request(node.Get(), kSet, data), E_ACCESSDENIED);
    EXPECT_EQ(Request(node.Get(), kGet, data), E_ACCESSDENIED);
    EXPECT_EQ(data[8], 0) << "a failed GET leaves the buffer alone";
    EXPECT_EQ(Request(node.Get(), kSet, data), S_OK);
    EXPECT_EQ(Request(node.Get(), kGet, data), S_OK);
    EXPECT_EQ(data[8], 1);
    VcamWireRecord record{};
    // Record 0 holds a refusal although the last two calls succeeded: failed calls are logged too,
    // and the log does not start at the newest.
    ASSERT_EQ(VcamWireLogGet(camera.id, 0, &record), 0);
    EXPECT_EQ(record.result, E_ACCESSDENIED);
    EXPECT_EQ(VcamFailPropertyCalls(-1, 1, E_FAIL), -1);
}

TEST_F(VcamFaults, RepliesCarryTheGivenStatusUntilReset)
{
    ComPtr<IKsControl> node = Node();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(VcamSetReplyStatus(camera.id, 0), 0);
    BYTE data[32] = {0, 0x01, 1};
    ASSERT_EQ(Request(node.Get(), kSet, data), S_OK);
    ASSERT_EQ(Request(node.Get(), kGet, data), S_OK);
    // Byte 8 is where the reply's status lands: 1 in normal use, 0 here because of the switch.
    EXPECT_EQ(data[8], 0);
    EXPECT_EQ(data[3], 128) << "the values still come back";
    ASSERT_EQ(VcamSetReplyStatus(camera.id, -1), 0);
    // The GET wrote its reply over the first buffer, so the second round starts from a new
    // request.
    BYTE again[32] = {0, 0x01, 1};
    Request(node.Get(), kSet, again);
    Request(node.Get(), kGet, again);
    EXPECT_EQ(again[8], 1);
    // 256 is one more than a byte can hold. -1 is no error here, as it is the value that lifts the
    // fault.
    EXPECT_EQ(VcamSetReplyStatus(camera.id, 256), -1);
    EXPECT_EQ(VcamSetReplyStatus(-1, 0), -1);
}

TEST_F(VcamFaults, SetFormatIsRefusedOnTheChosenPinOnly)
{
    for (int pin : {VCAM_PIN_CAPTURE, VCAM_PIN_STILL}) {
        // 1 - pin names the other pin (0 gives 1, 1 gives 0), which relies on the two pin
        // constants being 0 and 1.
        ComPtr<IAMStreamConfig> refused = Config(pin), other = Config(1 - pin);
        TaskMediaType type, otherType;
        // Each pin is later given back its own current format, so a refusal can come only from the
        // switch and not from the format.
        ASSERT_EQ(refused->GetFormat(type.Put()), S_OK);
        ASSERT_EQ(other->GetFormat(otherType.Put()), S_OK);
        ASSERT_EQ(VcamRefuseSetFormat(camera.id, pin, 1), 0);
        EXPECT_EQ(refused->SetFormat(type.Get()), E_FAIL) << pin;
        EXPECT_EQ(other->SetFormat(otherType.Get()), S_OK) << pin;
        ASSERT_EQ(VcamRefuseSetFormat(camera.id, pin, 0), 0);
        EXPECT_EQ(refused->SetFormat(type.Get()), S_OK) << pin;
    }
    EXPECT_EQ(VcamRefuseSetFormat(camera.id, 2, 1), -1);
}

TEST_F(VcamFaults, TheTriggerIsRefused)
{
    ComPtr<IAMVideoControl> control;
    ASSERT_EQ(filter.As(&control), S_OK);
    ComPtr<IPin> still = PinOf(filter.Get(), 1);
    ASSERT_EQ(VcamRefuseTrigger(camera.id, 1), 0);
    EXPECT_EQ(control->SetMode(still.Get(), VideoControlFlag_Trigger), E_FAIL);
    ASSERT_EQ(VcamRefuseTrigger(camera.id, 0), 0);
    EXPECT_EQ(control->SetMode(still.Get(), VideoControlFlag_Trigger), S_OK);
}

TEST_F(VcamFaults, TheFrameRateListFails)
{
    ComPtr<IAMVideoControl> control;
    ASSERT_EQ(filter.As(&control), S_OK);
    ComPtr<IPin> capture = PinOf(filter.Get(), 0);
    TaskMediaType type;
    VIDEO_STREAM_CONFIG_CAPS caps{};
    // GetFrameRateList wants a size that matches the capability index, or it answers E_INVALIDARG;
    // taking the size from capability 0 leaves the switch as the only cause of failure.
    ASSERT_EQ(Config(0)->GetStreamCaps(0, type.Put(), reinterpret_cast<BYTE *>(&caps)), S_OK);
    const SIZE size = {type.Info().bmiHeader.biWidth, type.Info().bmiHeader.biHeight};
    long count = 0;
    TaskMemPtr<LONGLONG> rates;
    ASSERT_EQ(VcamFailFrameRateList(camera.id, 1), 0);
    EXPECT_EQ(control->GetFrameRateList(capture.Get(), 0, size, &count, rates.Put()), E_FAIL);
    EXPECT_EQ(rates.Get(), nullptr);
    ASSERT_EQ(VcamFailFrameRateList(camera.id, 0), 0);
    EXPECT_EQ(control->GetFrameRateList(capture.Get(), 0, size, &count, rates.Put()), S_OK);
    EXPECT_GE(count, 2);
}

TEST_F(VcamFaults, AnInterfaceQueryFailsOnTheFilterAndItsPins)
{
    struct Case {
        const char *name;
        const IID *iid;
        // Tells which object is queried. The switch itself takes only the camera and the
        // interface, so one call must reach the filter and its pins.
        bool onPin;
    } cases[] = {
        {"IAMVideoControl", &IID_IAMVideoControl, false},
        {"IAMCameraControl", &IID_IAMCameraControl, false},
        {"IKsTopologyInfo", &__uuidof(IKsTopologyInfo), false},
        {"IAMStreamConfig", &IID_IAMStreamConfig, true},
        {"IKsPropertySet", &IID_IKsPropertySet, true},
    };
    for (const Case &c : cases) {
        ComPtr<IUnknown> target;
        if (c.onPin)
            target = PinOf(filter.Get(), 0);
        else
            target = filter;
        // Any interface pointer can be kept here, because every COM interface begins with IUnknown
        // and the pointer is only compared and released.
        ComPtr<IUnknown> answer;
        ASSERT_EQ(VcamFailInterface(camera.id, *c.iid, 1), 0);
        EXPECT_EQ(target->QueryInterface(*c.iid, &answer), E_NOINTERFACE) << c.name;
        EXPECT_EQ(answer, nullptr);
        EXPECT_EQ(filter->QueryInterface(IID_IBaseFilter, &answer), S_OK) << "others still answer";
        answer.Reset();
        // Lifted within the same pass, so that the next case runs with just one interface failing.
        ASSERT_EQ(VcamFailInterface(camera.id, *c.iid, 0), 0);
        EXPECT_EQ(target->QueryInterface(*c.iid, &answer), S_OK) << c.name;
    }
}

TEST_F(VcamFaults, SwitchesOfAnUnknownDeviceFail)
{
    EXPECT_EQ(VcamRefuseTrigger(1000, 1), -1);
    EXPECT_EQ(VcamFailFrameRateList(1000, 1), -1);
    EXPECT_EQ(VcamFailInterface(1000, IID_IUnknown, 1), -1);
    const BYTE bytes[8] = {};
    EXPECT_EQ(VcamSetFirmwareVersionBytes(1000, bytes), -1);
    EXPECT_EQ(VcamSetUniqueIdBytes(1000, bytes), -1);
    EXPECT_EQ(VcamFramesDelivered(1000, VCAM_PIN_CAPTURE), -1);
    // A known camera with a pin it does not have fails as well; -1 cannot be mistaken for a count
    // of no frames.
    EXPECT_EQ(VcamFramesDelivered(camera.id, 7), -1);
}
