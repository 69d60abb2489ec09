// Opening and closing the extension-unit channel over a fake system device enumerator, and the
// supported-device check.
#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <string>

#include "camera.h"
#include "log_capture.h"
#include "uvccam_ids.h"
#include "xu_channel.h"
#include "xu_fakes.h"

namespace {

// The tests register fake cameras under made-up USB paths, then run InitExtensionUnit, IsTRVDevice
// and DeinitExtUnit against them. The outcome is read from the globals g_xuNodeId, g_pUnkOuter and
// g_pKsControl, from the counters on the fakes and from the captured log. The globals outlive an
// open, so a loop over cases first closes the channel, then detaches the old fakes, and only then
// adds new ones. A LogCapture is created after that preparation, so that it holds the lines of the
// call under test alone.
std::wstring Lower(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

std::wstring Upper(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    return text;
}

// The path is what picks a device, so a test that needs two supported cameras side by side must
// give them different instance parts. The default instance is the one in kSupportedPath.
std::wstring UsbPath(const std::wstring &vendor, const std::wstring &product,
                     const std::wstring &instance = L"7&1a2b3c4d&0&0000")
{
    return L"\\\\?\\usb#vid_" + vendor + L"&pid_" + product + L"&mi_00#" + instance +
           L"#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
}

// These constants are initialised from top to bottom, and the paths are built from kVendor and
// kProduct, so the two ids must stay first.
const std::wstring kVendor = Lower(UVCCAM_VENDOR_ID_TEXT);
const std::wstring kProduct = Lower(UVCCAM_PRODUCT_ID_TEXT);
const std::wstring kSupportedPath = UsbPath(kVendor, kProduct);
const std::wstring kOtherVendorPath = UsbPath(L"046d", kProduct, L"7&0&0&0001");

class XuChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        DefaultCamera().xuNodeId = 0;
    }

    void TearDown() override
    {
        DeinitExtUnit(DefaultCamera());
        cameras_.DetachAll();
        CoUninitialize();
    }

    // Tests keep the returned reference while they add further devices, so a later Add must not
    // move the earlier ones.
    FakeDevice &AddDevice(const std::wstring &path) { return cameras_.Add(path); }
    FakeDeviceEnumerator &Enumerator() { return cameras_.Enumerator(); }

    // InitExtensionUnit with a copy of path, which it may upper-case.
    bool Open(const std::wstring &path)
    {
        Enumerator();
        wanted_ = path;
        return InitExtensionUnit(DefaultCamera(), wanted_.data());
    }

    std::wstring wanted_;
    FakeCameras cameras_;
};

} // namespace

TEST(XuSupportedDevice, TheIdsAreReadAfterVidAndPidWithoutRegardToCase)
{
    struct Case {
        std::wstring path;
        int supported;
    };
    // The rows cover mixed case, the two ids in swapped order and a fifth digit, which is ignored.
    // They also cover a wrong vendor, a wrong product, a path with no ids and a vendor id that
    // ends after three digits, where the string stops before a fourth can be read.
    const Case cases[] = {
        {kSupportedPath, 1},
        {Upper(kSupportedPath), 1},
        {L"\\\\?\\USB#Vid_" + kVendor + L"&pId_" + Upper(kProduct) + L"#x", 1},
        {L"\\\\?\\usb#pid_" + kProduct + L"&vid_" + kVendor + L"#x", 1},
        {L"\\\\?\\usb#vid_" + kVendor + L"9&pid_" + kProduct + L"9#x", 1}, // four digits count
        {kOtherVendorPath, 0},
        {UsbPath(kVendor, L"0012"), 0},
        {L"\\\\?\\root#image#0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}", 0},
        {L"\\\\?\\usb#pid_" + kProduct + L"&vid_" + kVendor.substr(0, 3), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        // The check writes into its argument, so it gets a copy and c.path stays as the reference
        // for the comparison.
        std::wstring path = c.path;
        LogCapture log;

        EXPECT_EQ(IsTRVDevice(path.data()), c.supported);

        EXPECT_EQ(path, Upper(c.path)) << "upper-cased in place";
        // The closing line belongs to the unsupported result only: a supported path logs one line,
        // an unsupported one two. Comparing the whole list also rules out further lines.
        std::vector<std::wstring> expected = {L"IsTRVDevice ++\r\n"};
        if (c.supported == 0)
            expected.push_back(L"IsTRVDevice --\r\n");
        EXPECT_EQ(log.Lines(), expected);
    }
}

TEST_F(XuChannelTest, OpensTheVendorNodeOfTheMatchingDevice)
{
    FakeDevice &other = AddDevice(kOtherVendorPath);
    FakeDevice &camera = AddDevice(kSupportedPath);
    LogCapture log;

    ASSERT_TRUE(Open(Upper(kSupportedPath)));

    EXPECT_EQ(Enumerator().categoriesAskedFor,
              std::vector<GUID>{CLSID_VideoInputDeviceCategory});
    EXPECT_EQ(other.filterBinds, 0);
    EXPECT_EQ(camera.filterBinds, 1);
    EXPECT_EQ(DefaultCamera().xuNodeId, 1u); // the second node is the vendor node
    EXPECT_EQ(camera.nodeInstancesAskedFor, std::vector<DWORD>{1});
    EXPECT_EQ(DefaultCamera().pKsControl.Get(), static_cast<IKsControl *>(&camera.node));
    // The channel's own filter and topology are given back once the node instance exists.
    EXPECT_EQ(camera.filter.refs, 0);
    EXPECT_EQ(camera.node.refs, 2); // the node instance and its control interface
    EXPECT_EQ(log.Count(L"Printing device path with InstanceID\r\n"), 2u);
    EXPECT_EQ(log.Count(L" KSTopologyInitialize  Sucesss"), 1u);

    LogCapture closing;
    EXPECT_EQ(DeinitExtUnit(DefaultCamera()), 1);
    EXPECT_FALSE(DefaultCamera().pKsControl);
    EXPECT_FALSE(DefaultCamera().pUnkOuter);
    EXPECT_EQ(DefaultCamera().xuNodeId, 1u) << "the index outlives the channel";
    EXPECT_TRUE(camera.AllReleased());
    EXPECT_EQ(closing.Lines(), (std::vector<std::wstring>{L"able to obtain DeinitExtUnit \n", L"\r\n"}));
}

TEST_F(XuChannelTest, TheWalkDecidesOnEveryDevice)
{
    struct Device {
        std::wstring path;
        HRESULT bagResult = S_OK;
        bool pathReadable = true;
        HRESULT pathResult = S_OK;
    };
    struct Case {
        const char *name;
        std::vector<Device> devices;
        bool opened;
        bool controlObtained;
        std::vector<int> pathReads; // per device
    };
    const Device camera{kSupportedPath};
    const Device other{kOtherVendorPath};
    const Device brokenBag{UsbPath(kVendor, kProduct, L"9&9&9&9"), E_FAIL};
    const Device noPath{UsbPath(kVendor, kProduct, L"8&8&8&8"), S_OK, false};
    const Device pathFalse{kSupportedPath, S_OK, true, S_FALSE};
    const Case cases[] = {
        {"the walk goes on after the match", {camera, other}, true, true, {1, 1}},
        {"a later bag that cannot be bound fails the open", {camera, brokenBag}, false, false,
         {1, 0}},
        {"an earlier bag that cannot be bound ends the walk", {brokenBag, camera}, false, false,
         {0, 0}},
        {"a device without a path is passed over", {noPath, camera}, true, true, {0, 1}},
        {"no device matches", {other}, false, false, {1}},
        // Only an S_OK read gives the channel a path, where listing takes any success.
        {"a path read that succeeds without S_OK is passed over", {pathFalse}, false, false, {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeinitExtUnit(DefaultCamera());
        cameras_.DetachAll();
        for (const Device &d : c.devices) {
            FakeDevice &device = AddDevice(d.path);
            device.bagResult = d.bagResult;
            device.pathReadable = d.pathReadable;
            device.pathResult = d.pathResult;
        }

        EXPECT_EQ(Open(kSupportedPath), c.opened);

        EXPECT_EQ(static_cast<bool>(DefaultCamera().pKsControl), c.controlObtained);
        for (size_t i = 0; i < c.devices.size(); ++i)
            EXPECT_EQ(cameras_[i].pathReads, c.pathReads[i]) << "device " << i;
    }
}

TEST_F(XuChannelTest, PathsAreComparedOnTheir259FirstCharacters)
{
    const std::wstring longPath = kSupportedPath + std::wstring(300 - kSupportedPath.size(), L'x');
    ASSERT_EQ(longPath.size(), 300u);
    struct Case {
        const char *name;
        std::wstring wanted;
        bool opened;
    };
    const Case cases[] = {
        {"the whole path", longPath, true},
        {"cut at 259", longPath.substr(0, 259), true},
        {"different after 259", longPath.substr(0, 259) + L"yyyy", true},
        {"different before 259", longPath.substr(0, 200) + std::wstring(100, L'y'), false},
        {"one character short", longPath.substr(0, 258), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeinitExtUnit(DefaultCamera());
        cameras_.DetachAll();
        AddDevice(longPath);
        EXPECT_EQ(Open(c.wanted), c.opened);
    }
}

TEST_F(XuChannelTest, WithoutAVendorNodeNoOtherNodeIsOpened)
{
    FakeDevice &camera = AddDevice(kSupportedPath);
    camera.nodeTypes = {kCameraTerminalNode, kCameraTerminalNode};
    DefaultCamera().xuNodeId = 1; // left by an earlier camera, whose vendor node it named
    LogCapture log;

    EXPECT_TRUE(Open(kSupportedPath)); // the walk itself succeeded

    EXPECT_EQ(DefaultCamera().xuNodeId, 1u);
    EXPECT_TRUE(camera.nodeInstancesAskedFor.empty());
    EXPECT_FALSE(DefaultCamera().pUnkOuter);
    EXPECT_FALSE(DefaultCamera().pKsControl);
    EXPECT_EQ(log.Count(L" KSTopologyInitialize  Sucesss"), 1u);
}

TEST_F(XuChannelTest, AnOpenKeepsNothingOfAnEarlierDevicesChannel)
{
    FakeDevice &first = AddDevice(kSupportedPath);
    FakeDevice &second = AddDevice(UsbPath(kVendor, kProduct, L"7&0&0&0002"));
    second.nodeInstanceResult = E_FAIL;
    ASSERT_TRUE(Open(first.path));
    ASSERT_EQ(DefaultCamera().pKsControl.Get(), static_cast<IKsControl *>(&first.node));

    EXPECT_TRUE(Open(second.path)); // without a close in between

    EXPECT_FALSE(DefaultCamera().pKsControl) << "vendor commands would still reach the first device";
    EXPECT_FALSE(DefaultCamera().pUnkOuter);
    EXPECT_TRUE(first.AllReleased());
}

TEST_F(XuChannelTest, OpenReportsSuccessWhileTheChannelStaysClosed)
{
    struct Case {
        const char *name;
        HRESULT nodeInstanceResult;
        bool answersKsControl;
        std::vector<std::wstring> lines;
        bool nodeInstanceHeld;
    };
    const Case cases[] = {
        {"no node instance", E_FAIL, true,
         {L"ERROR: Unable to Create g_pUnkOuter instancer 80004005\n"}, false},
        {"no control interface", S_OK, false,
         {L"InitExtensionunit :: IksControlInitialize failed ....\r\n"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeinitExtUnit(DefaultCamera());
        cameras_.DetachAll();
        FakeDevice &camera = AddDevice(kSupportedPath);
        camera.nodeInstanceResult = c.nodeInstanceResult;
        if (!c.answersKsControl)
            camera.node.refused = {IID_IKsControl};
        LogCapture log;

        EXPECT_TRUE(Open(kSupportedPath));

        EXPECT_FALSE(DefaultCamera().pKsControl);
        EXPECT_EQ(static_cast<bool>(DefaultCamera().pUnkOuter), c.nodeInstanceHeld);
        for (const std::wstring &line : c.lines)
            EXPECT_EQ(log.Count(line), 1u);
        EXPECT_EQ(log.Contains(L"Unable to obtain IksControlInitialize hr = 80004002 GatLastError() = "),
                  !c.answersKsControl);
    }
}

TEST_F(XuChannelTest, WithoutAFilterOrATopologyTheOpenFails)
{
    struct Case {
        const char *name;
        HRESULT bindResult;
        bool hasTopology;
        std::vector<std::wstring> lines;
    };
    const Case cases[] = {
        {"no filter", E_FAIL, true, {L"Unable to obtain IBaseFilter 80004005\n"}},
        {"no topology", S_OK, false,
         {L"Unable to obtain Get video input filter 80004002\n",
          L"KSTopologyInitialize pKsTopologyInfo is  Invalid hr = 80004002\n"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeinitExtUnit(DefaultCamera());
        cameras_.DetachAll();
        FakeDevice &camera = AddDevice(kSupportedPath);
        camera.bindResult = c.bindResult;
        if (!c.hasTopology)
            camera.filter.refused = {__uuidof(IKsTopologyInfo)};
        LogCapture log;

        EXPECT_FALSE(Open(kSupportedPath));

        EXPECT_FALSE(DefaultCamera().pUnkOuter);
        EXPECT_TRUE(camera.nodeInstancesAskedFor.empty());
        for (const std::wstring &line : c.lines)
            EXPECT_EQ(log.Count(line), 1u);
        EXPECT_FALSE(log.Contains(L"Sucesss"));
    }
}

TEST_F(XuChannelTest, WithoutEnumeratorsOrDevicesTheOpenFails)
{
    {
        LogCapture log;
        EXPECT_FALSE(InitExtensionUnit(DefaultCamera(), nullptr));
        EXPECT_TRUE(log.Lines().empty());
    }
    {
        Enumerator(); // no devices: the category answers S_FALSE
        LogCapture log;
        EXPECT_FALSE(Open(kSupportedPath));
        EXPECT_EQ(log.Count(L"DeviceManager::DetectDevice -- false \n"), 1u);
    }
    Enumerator().refuseCreation = true;
    LogCapture log;
    EXPECT_FALSE(Open(kSupportedPath));
    EXPECT_EQ(log.Count(L"Cocreateinstance failed...0\n"), 1u);
}
