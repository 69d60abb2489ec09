// Unplug and plug-in: the device stops, every call fails as a removed device's does, the
// registration goes, and the process's windows hear WM_DEVICECHANGE as the system sends it.
#include <gtest/gtest.h>

#include <windows.h>
#include <dbt.h>

#include <vector>

#include "com_helpers.h"
#include "host_window.h"
#include "platform_extras.h"
#include "vcam_test.h"

namespace {

constexpr HRESULT kRemoved = VCAM_E_DEVICE_REMOVED;
// The interface class that the removal broadcasts of a camera are expected to carry.
constexpr GUID kCaptureCategory = {
    0x65E8773D, 0x8F56, 0x11D0, {0xA3, 0xB9, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

// One WM_DEVICECHANGE message as a window got it. category and name stay GUID_NULL and empty
// unless the header announces a device interface. The name is a copy, because the broadcast's
// memory belongs to the sender and need not outlive the call.
struct Heard {
    HWND window;
    WPARAM event;
    DWORD deviceType;
    GUID category;
    std::wstring name;
};
// Global because a window procedure gets no pointer to the fixture. Both windows append here, so
// each entry carries the window it came through.
std::vector<Heard> g_heard;

LRESULT CALLBACK Listen(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Some device events, DBT_DEVNODES_CHANGED for one, come with a zero lParam and so have no
    // header to read; they take the default path below.
    if (message == WM_DEVICECHANGE && lParam != 0) {
        const auto *header = reinterpret_cast<const DEV_BROADCAST_HDR *>(lParam);
        Heard heard{window, wParam, header->dbch_devicetype, GUID_NULL, L""};
        if (header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE) {
            // The cast to the larger structure is valid only after the header's type has been
            // checked: other device types continue the common header with other fields.
            const auto *broadcast =
                reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W *>(lParam);
            heard.category = broadcast->dbcc_classguid;
            heard.name = broadcast->dbcc_name;
        }
        g_heard.push_back(heard);
        return TRUE;
    }
    // The messages of window creation pass here as well. WM_NCCREATE needs the default TRUE, or
    // CreateWindowExW would give no window.
    return DefWindowProcW(window, message, wParam, lParam);
}

// A top-level window and a message-only window of this thread that record what they hear.
class Listeners {
public:
    // The class is never unregistered, so a second construction in the same process finds it
    // there: RegisterClassW then fails, the result is ignored, and the windows are made from the
    // earlier registration.
    Listeners()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Listen;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"vcamUnplugListener";
        RegisterClassW(&wc);
        topLevel = CreateWindowExW(0, wc.lpszClassName, L"listener", WS_OVERLAPPED, 0, 0, 50, 50,
                                   nullptr, nullptr, wc.hInstance, nullptr);
        messageOnly = CreateWindowExW(0, wc.lpszClassName, L"listener", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                      nullptr, wc.hInstance, nullptr);
        // Entries of an earlier test would otherwise count here, and a window handle may be reused
        // by the system, so the window filter alone would not keep them out.
        g_heard.clear();
    }
    ~Listeners()
    {
        DestroyWindow(topLevel);
        DestroyWindow(messageOnly);
    }
    // Gives all matches in the order they were heard, not just the first, so that a test can
    // require exactly one message and notice a duplicate.
    std::vector<Heard> HeardBy(HWND window, WPARAM event) const
    {
        std::vector<Heard> found;
        for (const Heard &h : g_heard)
            if (h.window == window && h.event == event)
                found.push_back(h);
        return found;
    }
    HWND topLevel = nullptr, messageOnly = nullptr;
};

// The base fixture's COM apartment and devices are built before the listeners, and the listeners
// before the test body, so the windows hear whatever a test does to its devices. They still exist
// while TearDown removes the devices.
class VcamUnplugTest : public VcamTest {
protected:
    Listeners listeners;
};

} // namespace

// The body never pumps messages between the unplug and the checks, so the windows must have heard
// the removal by the time VcamUnplug returns. The second camera shows that nothing else is
// touched: its registration stays, and each window hears one removal, not two.
TEST_F(VcamUnplugTest, TheProcessWindowsHearTheRemovalWithTheDevicePath)
{
    const VcamDevice camera = devices.Add();
    const VcamDevice other = devices.Add(VCAM_MODEL_OTHER_VENDOR);
    ASSERT_EQ(VcamUnplug(camera.id), 0);
    for (HWND window : {listeners.topLevel, listeners.messageOnly}) {
        std::vector<Heard> heard = listeners.HeardBy(window, DBT_DEVICEREMOVECOMPLETE);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].deviceType, static_cast<DWORD>(DBT_DEVTYP_DEVICEINTERFACE));
        EXPECT_EQ(heard[0].category, kCaptureCategory);
        EXPECT_EQ(heard[0].name, camera.path);
    }
    EXPECT_EQ(FindDeviceMoniker(camera.path), nullptr) << "the registration is gone";
    EXPECT_NE(FindDeviceMoniker(other.path), nullptr);
    EXPECT_EQ(VcamUnplug(camera.id), -1) << "already unplugged";
    // The id outlives the unplug for the counters: an answer of 0 means a known device that has
    // sent no frame.
    EXPECT_EQ(VcamFramesDelivered(camera.id, VCAM_PIN_CAPTURE), 0) << "still observable";
}

// A standing device is there for every process: its unplug goes by path, tells the windows of the
// process named, and stops the device where this process serves it.
TEST_F(VcamUnplugTest, AStandingDeviceUnplugsByPathForTheProcessNamed)
{
    wchar_t path[512] = {};
    ASSERT_EQ(VcamAddStandingDevice(VCAM_MODEL_SUPPORTED, nullptr, L"Standing", path, 512), 0);
    const VcamDevice plain = devices.Add();
    // Binding makes this process one that serves the device; the failing call on procAmp further
    // down depends on that.
    ComPtr<IBaseFilter> filter = BindDevice(path);
    ASSERT_NE(filter, nullptr);
    ComPtr<IAMVideoProcAmp> procAmp;
    ASSERT_EQ(filter.As(&procAmp), S_OK);

    EXPECT_EQ(VcamUnplugStanding(plain.path.c_str(), GetCurrentProcessId()), -1)
        << "not a standing device";
    EXPECT_EQ(VcamUnplugStanding(L"\\\\?\\usb#vid_0000&pid_0000#none", GetCurrentProcessId()), -1);
    EXPECT_EQ(VcamUnplugStanding(nullptr, GetCurrentProcessId()), -1);
    // Process ids are multiples of four: no window belongs to 3, so nothing is heard here.
    std::wstring upper = path;
    CharUpperW(upper.data());
    ASSERT_EQ(VcamUnplugStanding(upper.c_str(), 3), 0) << "letter case aside";
    EXPECT_TRUE(listeners.HeardBy(listeners.topLevel, DBT_DEVICEREMOVECOMPLETE).empty());
    EXPECT_EQ(FindDeviceMoniker(path), nullptr) << "the registration is gone";
    EXPECT_NE(FindDeviceMoniker(plain.path), nullptr);
    // procAmp was taken before the unplug, so this shows that an interface already held stops
    // working, not just that new bindings fail. It holds although the process id given was 3: that
    // number chooses whose windows are told, not where the device stops.
    long value = 0, flags = 0;
    EXPECT_EQ(procAmp->Get(VideoProcAmp_Brightness, &value, &flags), kRemoved)
        << "served here, so removed here";
    EXPECT_EQ(VcamUnplugStanding(path, GetCurrentProcessId()), -1) << "already unplugged";

    wchar_t second[512] = {};
    ASSERT_EQ(VcamAddStandingDevice(VCAM_MODEL_SUPPORTED, nullptr, L"Standing", second, 512), 0);
    ASSERT_EQ(VcamUnplugStanding(second, GetCurrentProcessId()), 0);
    for (HWND window : {listeners.topLevel, listeners.messageOnly}) {
        // The record runs from the start of the test, so exactly one entry also proves that the
        // earlier unplug, aimed at process 3, reached neither of the windows.
        std::vector<Heard> heard = listeners.HeardBy(window, DBT_DEVICEREMOVECOMPLETE);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].category, kCaptureCategory);
        EXPECT_EQ(heard[0].name, second) << "the registered path, as written";
    }
}

TEST_F(VcamUnplugTest, PlugInAnnouncesTheArrivalOfARegisteredDevice)
{
    wchar_t path[512] = {};
    const int id = VcamPlugIn(VCAM_MODEL_SUPPORTED, nullptr, L"Arriving", path, 512);
    ASSERT_GE(id, 0);
    // Registered before the announcement: a window that enumerates on arrival finds it.
    std::vector<Heard> heard = listeners.HeardBy(listeners.topLevel, DBT_DEVICEARRIVAL);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, path);
    EXPECT_EQ(ReadDeviceProperty(path, L"FriendlyName"), L"Arriving");
}

// All interfaces are taken while the device is present, since binding it afterwards fails. Each is
// then called once the device is gone, which covers the filter, its pins, its topology and an open
// node. The calls that take a graph apart are the exception and must keep working.
TEST_F(VcamUnplugTest, EveryCallOfAnUnpluggedDevicesObjectsFails)
{
    const VcamDevice camera = devices.Add();
    ComPtr<IBaseFilter> filter = BindDevice(camera.path);
    ASSERT_NE(filter, nullptr);
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(PinOf(filter.Get(), 0).As(&config), S_OK);
    ComPtr<IAMVideoControl> videoControl;
    ASSERT_EQ(filter.As(&videoControl), S_OK);
    ComPtr<IAMVideoProcAmp> procAmp;
    ASSERT_EQ(filter.As(&procAmp), S_OK);
    ComPtr<IKsTopologyInfo> topology;
    ASSERT_EQ(filter.As(&topology), S_OK);
    ComPtr<IUnknown> instance;
    ASSERT_EQ(topology->CreateNodeInstance(2, IID_IUnknown, &instance), S_OK);
    ComPtr<IKsControl> node;
    ASSERT_EQ(instance.As(&node), S_OK);

    ASSERT_EQ(VcamUnplug(camera.id), 0);

    TaskMediaType type;
    EXPECT_EQ(config->GetFormat(type.Put()), kRemoved);
    int count = 0, size = 0;
    EXPECT_EQ(config->GetNumberOfCapabilities(&count, &size), kRemoved);
    long flags = 0;
    EXPECT_EQ(videoControl->GetCaps(PinOf(filter.Get(), 1).Get(), &flags), kRemoved);
    long value = 0;
    EXPECT_EQ(procAmp->Get(VideoProcAmp_Brightness, &value, &flags), kRemoved);
    DWORD nodes = 0;
    EXPECT_EQ(topology->get_NumNodes(&nodes), kRemoved);
    // A well-formed GET: it names the same node 2 that the instance was made for, with the right
    // set, flags and lengths. With a wrong node or set the call would have a reason of its own to
    // fail, and kRemoved would prove less.
    KSP_NODE property{};
    property.Property.Set = vcam::kXuPropertySet;
    property.Property.Id = 7;
    property.Property.Flags = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY;
    property.NodeId = 2;
    BYTE data[32] = {};
    ULONG returned = 0;
    EXPECT_EQ(node->KsProperty(reinterpret_cast<KSPROPERTY *>(&property), sizeof(property), data,
                               32, &returned),
              kRemoved);
    EXPECT_EQ(filter->Pause(), kRemoved);
    // What a graph needs to let the filter go still works.
    EXPECT_EQ(filter->Stop(), S_OK);
    FILTER_INFO info{};
    EXPECT_EQ(filter->QueryFilterInfo(&info), S_OK);
    // QueryFilterInfo hands out a counted reference when the filter is in a graph. This one never
    // joined a graph, so null is expected.
    EXPECT_EQ(Adopt(info.pGraph), nullptr);
    // The pin was never connected, and S_FALSE is the ordinary answer to that; the removal must
    // not turn it into an error.
    EXPECT_EQ(PinOf(filter.Get(), 0)->Disconnect(), S_FALSE);
    // A fresh binding of the old moniker's entry fails too: it is gone.
    HRESULT hr = S_OK;
    EXPECT_EQ(BindDevice(camera.path, &hr), nullptr);
}

TEST_F(VcamUnplugTest, UnpluggingARunningDeviceStopsItsStream)
{
    const VcamDevice camera = devices.Add();
    ComPtr<IBaseFilter> filter = BindDevice(camera.path);
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph)),
        S_OK);
    ComPtr<IBaseFilter> sink;
    ASSERT_EQ(
        CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&sink)),
        S_OK);
    ASSERT_EQ(graph->AddFilter(filter.Get(), L"Camera"), S_OK);
    ASSERT_EQ(graph->AddFilter(sink.Get(), L"Sink"), S_OK);
    ASSERT_EQ(graph->Connect(PinOf(filter.Get(), 0).Get(), PinOf(sink.Get(), 0).Get()), S_OK);
    ComPtr<IMediaControl> control;
    ASSERT_EQ(graph.As(&control), S_OK);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    // Three frames prove that the stream is really running before the unplug; without the wait,
    // the thread count of 0 below could be that of a stream that never began.
    ASSERT_TRUE(PumpUntil([&] { return camera.FramesDelivered(VCAM_PIN_CAPTURE) >= 3; }));
    EXPECT_EQ(VcamStreamingThreads(camera.path.c_str(), VCAM_PIN_CAPTURE), 1);

    ASSERT_EQ(VcamUnplug(camera.id), 0);
    // The stream ended before the unplug returned: no frame follows.
    EXPECT_EQ(VcamStreamingThreads(camera.path.c_str(), VCAM_PIN_CAPTURE), 0);
    // The graph still stops although its camera is gone, because the filter's Stop goes on
    // succeeding after a removal.
    EXPECT_TRUE(SUCCEEDED(control->Stop()));
    graph->RemoveFilter(sink.Get());
    // This drops the graph's own reference to the camera. The local pointers go at the end of the
    // body, before TearDown waits for the vcam's last COM object to disappear.
    graph->RemoveFilter(filter.Get());
}
