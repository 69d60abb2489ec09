// The capture graph the library builds, examined from inside: filters, names, connections, the
// Running Object Table, teardown and the failure paths, with Wine's real filters and the virtual
// camera's capture filter.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>
#include <qedit.h>
#include <strsafe.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "camera.h"
#include "device_lifecycle.h"
#include "graph.h"
#include "graph_objects.h"
#include "host_window.h"
#include "library_state.h"
#include "log_capture.h"
#include "open_camera_fixture.h"
#include "platform_extras.h"
#include "uvccam.h"
#include "vcam_fixture.h"

namespace {

// Opens a virtual camera through the library, then compares what the graph itself reports with the
// pointers kept in DefaultCamera(). The helpers read filters, pin connections and table entries
// from DirectShow and COM, so a pointer that is set but not wired up still shows as a failure. The
// failure tests replace entries of the shared g_graphPlatform table with the functions defined
// midway; two of these read a global that must be set before the open. Captured log lines tell
// which step failed, and VcamLiveObjects() taken before and after an open shows whether references
// were dropped. A rebuild goes through TearDownGraph first, then BuildPreviewGraph.
struct FilterInGraph {
    std::wstring name;
    CLSID clsid;
};

// The list is a snapshot in the enumerator's order. Names and class ids are copied, so the result
// keeps no filter alive and may be used after the graph has changed. A failed enumeration gives an
// empty list.
std::vector<FilterInGraph> FiltersOf(IGraphBuilder *graph)
{
    std::vector<FilterInGraph> filters;
    ComPtr<IEnumFilters> all;
    if (FAILED(graph->EnumFilters(&all)))
        return filters;
    ComPtr<IBaseFilter> filter;
    while (all->Next(1, &filter, nullptr) == S_OK) {
        // QueryFilterInfo adds a reference to the graph it reports, which the caller must release;
        // left out, each walk would keep the graph alive after the close. Zeroing the struct first
        // leaves pGraph null if the query fails.
        FILTER_INFO info = {};
        filter->QueryFilterInfo(&info);
        if (info.pGraph != nullptr)
            info.pGraph->Release();
        CLSID clsid = {};
        filter->GetClassID(&clsid);
        filters.push_back({info.achName, clsid});
        filter.Reset();
    }
    return filters;
}

// The names of the filters in the graph, sorted, so that two builds compare.
std::vector<std::wstring> SortedNames(IGraphBuilder *graph)
{
    std::vector<std::wstring> names;
    for (const FilterInGraph &filter : FiltersOf(graph))
        names.push_back(filter.name);
    std::sort(names.begin(), names.end());
    return names;
}

// The whole name must match, case included, so a filter that the graph had to rename on adding
// does not count.
bool HasFilterNamed(IGraphBuilder *graph, const std::wstring &name)
{
    auto filters = FiltersOf(graph);
    return std::any_of(filters.begin(), filters.end(),
                       [&](const FilterInGraph &f) { return f.name == name; });
}

// The filter that a pin is connected to, or null.
ComPtr<IBaseFilter> PeerFilter(IPin *pin)
{
    // A null pin and an unconnected pin both give null, so the result of OutputPin can be passed
    // in unchecked.
    ComPtr<IPin> peer;
    if (pin == nullptr || FAILED(pin->ConnectedTo(&peer)))
        return nullptr;
    // Zeroed so that a failed query hands back a null filter.
    PIN_INFO info = {};
    peer->QueryPinInfo(&info);
    // Takes over QueryPinInfo's reference (MinGW-w64's ComPtr::Attach would add another).
    ComPtr<IBaseFilter> filter;
    *filter.GetAddressOf() = info.pFilter;
    return filter;
}

// The index counts output pins only, from 0, in the order the filter lists its pins. Null when the
// filter has no such output. The filter itself must not be null.
ComPtr<IPin> OutputPin(IBaseFilter *filter, int index)
{
    ComPtr<IEnumPins> pins;
    filter->EnumPins(&pins);
    ComPtr<IPin> pin;
    int outputs = 0;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION dir;
        pin->QueryDirection(&dir);
        // The count rises only for outputs, because && skips the increment for an input. With the
        // pins input, output, output and index 1, the input is passed over, the first output
        // compares 0 with 1, and the second compares 1 with 1 and is returned.
        if (dir == PINDIR_OUTPUT && outputs++ == index)
            return pin;
        pin.Reset();
    }
    return nullptr;
}

// Builds the item name again from the graph's address and this process's id and asks the table for
// it. The format must stay the same as the one RegisterGraphInRot uses, and the caller must pass
// the same interface pointer that was registered. The pointer serves only as a number and is not
// called through.
bool IsRegisteredInRot(IUnknown *graph)
{
    ComPtr<IRunningObjectTable> table;
    GetRunningObjectTable(0, &table);
    wchar_t name[128];
    // Both numbers are cut to 32 bits and written as eight hex digits: an address ending in
    // 12345678 with process id 4660 gives "FilterGraph 12345678 pid 00001234".
    StringCchPrintfW(name, 128, L"FilterGraph %08x pid %08x", static_cast<unsigned>(reinterpret_cast<DWORD_PTR>(graph)),
              static_cast<unsigned>(GetCurrentProcessId()));
    ComPtr<IMoniker> moniker;
    CreateItemMoniker(L"!", name, &moniker);
    // IsRunning answers S_FALSE for a name that is not registered, which is also a success code,
    // so only S_OK counts.
    return table->IsRunning(moniker.Get()) == S_OK;
}

using Graph = OpenCameraFixture;

} // namespace

TEST_F(Graph, WithStillCaptureEveryFilterIsWiredAsDesigned)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED, nullptr, L"Graph Camera");
    // Open answers -1 when the camera is open and 0 when it failed, as the failure tests below
    // show. The assert stops the test here because the checks that follow call through the graph's
    // pointers.
    ASSERT_EQ(Open(camera), -1);
    ASSERT_TRUE(DefaultCamera().pGraph);

    for (const wchar_t *name : {L"Graph Camera", L"Enhanced Video Renderer", L"SmartTee",
                                L"Sample Grabber", L"Null Renderer"})
        EXPECT_TRUE(HasFilterNamed(DefaultCamera().pGraph.Get(), name)) << Narrow(name);

    // capture pin -> Smart Tee; Smart Tee preview output -> renderer; its capture output open.
    EXPECT_EQ(PeerFilter(DefaultCamera().pCameraCapturePin.Get()).Get(), DefaultCamera().pSmartTee.Get());
    EXPECT_EQ(PeerFilter(DefaultCamera().pSmartTeePin.Get()).Get(), DefaultCamera().pVideoRenderer.Get());
    // Output 0 of the Smart Tee is its capture output. It stays free here because no host has
    // subscribed to preview frames; the frames branch would hang on it.
    EXPECT_FALSE(PeerFilter(OutputPin(DefaultCamera().pSmartTee.Get(), 0).Get()));
    // still pin -> Sample Grabber -> Null Renderer.
    EXPECT_EQ(PeerFilter(DefaultCamera().pStillCapturePin.Get()).Get(), DefaultCamera().pGrabberFilter.Get());
    EXPECT_EQ(PeerFilter(OutputPin(DefaultCamera().pGrabberFilter.Get(), 0).Get()).Get(), DefaultCamera().pNullRenderer.Get());

    // The interfaces are fetched in different steps of the open, so one missing here points to a
    // step that was skipped without failing the open.
    EXPECT_TRUE(DefaultCamera().pGrabber && DefaultCamera().pVideoControl && DefaultCamera().pCameraControl && DefaultCamera().pVideoProcAmp &&
                DefaultCamera().pDisplayControl && DefaultCamera().pSSC && DefaultCamera().pVSC);
    EXPECT_NE(DefaultCamera().dwRotRegister, 0u);
    EXPECT_TRUE(IsRegisteredInRot(DefaultCamera().pGraph.Get()));
}

TEST_F(Graph, WithoutAStillPinOnlyThePreviewBranchExists)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_NO_STILL_PIN, nullptr, L"No Still");
    ASSERT_EQ(Open(camera), -1);
    // A null pSSC is how the camera shows that it has no still stream. The grabber and the Null
    // Renderer belong to that stream alone, so neither may be in the graph, not even unconnected.
    EXPECT_FALSE(DefaultCamera().pSSC);
    EXPECT_FALSE(HasFilterNamed(DefaultCamera().pGraph.Get(), L"Sample Grabber"));
    EXPECT_FALSE(HasFilterNamed(DefaultCamera().pGraph.Get(), L"Null Renderer"));
    EXPECT_EQ(PeerFilter(DefaultCamera().pCameraCapturePin.Get()).Get(), DefaultCamera().pSmartTee.Get());
    EXPECT_EQ(PeerFilter(DefaultCamera().pSmartTeePin.Get()).Get(), DefaultCamera().pVideoRenderer.Get());
    EXPECT_FALSE(DefaultCamera().pStillCapturePin || DefaultCamera().pGrabber || DefaultCamera().pVideoControl);
}

TEST_F(Graph, TearDownLeavesTheCaptureFilterAloneAndRebuildsTheSame)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED, nullptr, L"Rebuilt");
    ASSERT_EQ(Open(camera), -1);
    // Counted before the teardown, as the number of removals and the size of the rebuilt graph are
    // both measured against it.
    const size_t filtersBuilt = FiltersOf(DefaultCamera().pGraph.Get()).size();
    // Held so the new Smart Tee cannot take the old one's address.
    const ComPtr<IBaseFilter> firstTee = DefaultCamera().pSmartTee;
    // The graph object outlives the teardown, which only empties it, so the plain pointer stays
    // good for the table lookup below.
    IUnknown *graph = DefaultCamera().pGraph.Get();

    LogCapture log;
    TearDownGraph(DefaultCamera());
    auto left = FiltersOf(DefaultCamera().pGraph.Get());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, L"Rebuilt");
    // One such line is logged for each filter removed, and the capture filter stays. A still
    // camera's graph has five filters, so four lines are expected.
    EXPECT_EQ(log.Count(L"pininfo.pFilter released\r\n"), filtersBuilt - 1);
    EXPECT_TRUE(log.Contains(L"Removing Graph from ROT\n"));
    EXPECT_FALSE(IsRegisteredInRot(graph));
    EXPECT_FALSE(DefaultCamera().pSmartTee || DefaultCamera().pCameraCapturePin || DefaultCamera().pStillCapturePin || DefaultCamera().pSmartTeePin ||
                 DefaultCamera().pDisplayControl);
    EXPECT_EQ(DefaultCamera().dwRotRegister, 0u);

    // Cleared so that the second teardown's lines stand alone. With nothing left to remove it logs
    // its entry line and no more, which shows that tearing down twice is harmless.
    log.Clear();
    TearDownGraph(DefaultCamera());
    EXPECT_EQ(log.Lines(), std::vector<std::wstring>{L"FreeBaseFilters++ \r\n"});

    ASSERT_EQ(BuildPreviewGraph(DefaultCamera()), S_OK);
    EXPECT_EQ(FiltersOf(DefaultCamera().pGraph.Get()).size(), filtersBuilt);
    // A different address proves a new Smart Tee was made, not the old one put back; this holds
    // only while firstTee keeps the old object alive.
    EXPECT_NE(DefaultCamera().pSmartTee.Get(), firstTee.Get());
    EXPECT_EQ(PeerFilter(DefaultCamera().pSmartTeePin.Get()).Get(), DefaultCamera().pVideoRenderer.Get());
    EXPECT_EQ(PeerFilter(DefaultCamera().pStillCapturePin.Get()).Get(), DefaultCamera().pGrabberFilter.Get());
    EXPECT_TRUE(IsRegisteredInRot(DefaultCamera().pGraph.Get()));
}

// The presenter behind the renderer's display control, as one identity.
ComPtr<IUnknown> Presenter()
{
    ComPtr<IUnknown> presenter;
    // COM gives the same IUnknown pointer for an object whichever interface is asked, so two
    // results can be compared by address. Without a display control the answer is null.
    if (DefaultCamera().pDisplayControl)
        DefaultCamera().pDisplayControl.As(&presenter);
    return presenter;
}

TEST_F(Graph, OnePresenterServesEveryBuildOfTheOpenCamera)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_EQ(Open(camera), -1);
    // Kept for the whole loop, so a newly made presenter could not reuse the address and pass for
    // the first one.
    const ComPtr<IUnknown> first = Presenter();
    ASSERT_TRUE(first);
    // Two rounds, so that a presenter which survives one rebuild but is dropped by the next is
    // noticed.
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
        TearDownGraph(DefaultCamera());
        ASSERT_EQ(BuildPreviewGraph(DefaultCamera()), S_OK);
        EXPECT_EQ(Presenter().Get(), first.Get()) << rebuild;
        EXPECT_EQ(PeerFilter(DefaultCamera().pSmartTeePin.Get()).Get(), DefaultCamera().pVideoRenderer.Get());
    }
}

TEST_F(Graph, ALongFriendlyNameNamesTheCaptureFilterCut)
{
    // "Camera " has 7 characters, and 7 + 293 = 300. The cut keeps 259 of them: the prefix and 252
    // of the n's, with 41 dropped.
    const std::wstring name = L"Camera " + std::wstring(293, L'n');
    ASSERT_EQ(name.size(), 300u);
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED, nullptr, name.c_str());
    ASSERT_EQ(Open(camera), -1);
    const std::wstring cut = name.substr(0, 259);
    EXPECT_EQ(std::wstring(DefaultCamera().wszFriendlyName), cut);
    ComPtr<IBaseFilter> found;
    // The graph must know the filter by the same cut name that wszFriendlyName holds, otherwise a
    // lookup by the stored name would miss it.
    EXPECT_EQ(DefaultCamera().pGraph->FindFilterByName(cut.c_str(), &found), S_OK);
    EXPECT_EQ(found.Get(), DefaultCamera().pCaptureFilter.Get());
    // The full name must not be found, which shows that the filter was added under the cut name.
    // ReleaseAndGetAddressOf first drops the reference from the lookup above.
    EXPECT_NE(DefaultCamera().pGraph->FindFilterByName(name.c_str(), found.ReleaseAndGetAddressOf()), S_OK);
}

TEST_F(Graph, WithoutAMonikerNoGraphIsMade)
{
    // Held here and put back after the call, so the camera state leaves this test with the moniker
    // it came with.
    const ComPtr<IMoniker> kept = DefaultCamera().pDeviceMoniker;
    DefaultCamera().pDeviceMoniker = nullptr;
    LogCapture log;
    EXPECT_EQ(InitCapFilters(DefaultCamera()), E_FAIL);
    DefaultCamera().pDeviceMoniker = kept;
    const std::vector<std::wstring> tail = {L"Cannot create video capture filter....\r\n",
                                            L"InitCapFiltersFail .... \n"};
    const std::vector<std::wstring> lines = log.Lines();
    // Must come before the next check: with fewer than two lines, lines.end() - 2 would point
    // before the start of the vector.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::wstring>(lines.end() - 2, lines.end()), tail);
    EXPECT_FALSE(DefaultCamera().pGraph || DefaultCamera().pCaptureFilter);
    // Runs after a creation that stopped partway, so it also has to cope with pointers that were
    // never filled in.
    FreeCapFilters(DefaultCamera());
}

TEST_F(Graph, MakingTheCaptureFiltersAgainReleasesTheFirstOnes)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    // Taken after the camera was added and before it is opened, so a difference at the end can
    // come only from the open and what follows it.
    const LONG objectsBefore = VcamLiveObjects();
    ASSERT_EQ(Open(camera), -1);
    TearDownGraph(DefaultCamera());
    // Fills the same variables a second time while the first capture filter is still held. If the
    // call overwrote the pointers without releasing them, the live object count would stay above
    // objectsBefore after the close.
    ASSERT_EQ(InitCapFilters(DefaultCamera()), S_OK); // the same camera, from its moniker again
    ASSERT_EQ(BuildPreviewGraph(DefaultCamera()), S_OK);
    EXPECT_EQ(DeinitializeDevice(), 0);
    EXPECT_EQ(VcamLiveObjects(), objectsBefore);
}

TEST_F(Graph, TheDeviceCloseLeavesEveryGraphVariableNull)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    const LONG objectsBefore = VcamLiveObjects();
    ASSERT_EQ(Open(camera), -1);
    ASSERT_EQ(DeinitializeDevice(), 0);
    // Null pointers show only that the variables were cleared. The object count at the end shows
    // that the references behind them were dropped as well.
    EXPECT_FALSE(DefaultCamera().pBuilder || DefaultCamera().pCaptureFilter || DefaultCamera().pGrabberFilter || DefaultCamera().pNullRenderer ||
                 DefaultCamera().pVideoRenderer || DefaultCamera().pGraph || DefaultCamera().pVSC || DefaultCamera().pSSC || DefaultCamera().pSmartTee ||
                 DefaultCamera().pCameraCapturePin || DefaultCamera().pStillCapturePin || DefaultCamera().pSmartTeePin ||
                 DefaultCamera().pDisplayControl || DefaultCamera().pGrabber || DefaultCamera().pVideoControl || DefaultCamera().pCameraControl ||
                 DefaultCamera().pVideoProcAmp);
    EXPECT_EQ(DefaultCamera().dwRotRegister, 0u);
    EXPECT_FALSE(DefaultCamera().bDeviceOpen.load());
    EXPECT_EQ(VcamLiveObjects(), objectsBefore);
}

TEST_F(Graph, RotRegistrationNamesTheGraphAndTheProcess)
{
    // Both pointers are required. Without a place for the cookie, the entry could not be revoked
    // later.
    EXPECT_EQ(RegisterGraphInRot(nullptr, &DefaultCamera().dwRotRegister), E_POINTER);
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph)),
              S_OK);
    EXPECT_EQ(RegisterGraphInRot(graph.Get(), nullptr), E_POINTER);
    DWORD cookie = 0;
    ASSERT_EQ(RegisterGraphInRot(graph.Get(), &cookie), S_OK);
    EXPECT_TRUE(IsRegisteredInRot(graph.Get()));
    // The cookie alone is enough to revoke the entry; the graph is still alive, so its
    // disappearance from the table is due to this call.
    RevokeGraphFromRot(cookie);
    EXPECT_FALSE(IsRegisteredInRot(graph.Get()));
}

namespace {
// The class whose creation fails.
CLSID g_refusedClass = CLSID_NULL;
// Goes into g_graphPlatform.createInstance. Every class but the refused one passes on to
// kSystemGraphPlatform, not to g_graphPlatform, which would call this function again without end.
// With CLSID_NULL as the refused class, real classes all pass.
HRESULT RefusingOneClass(REFCLSID clsid, DWORD context, REFIID iid, void **object)
{
    if (IsEqualCLSID(clsid, g_refusedClass))
        return REGDB_E_CLASSNOTREG;
    return kSystemGraphPlatform.createInstance(clsid, context, iid, object);
}

// A grabber that insists on a type the still pin never offers: the still branch cannot connect.
HRESULT PickyGrabber(REFCLSID clsid, DWORD context, REFIID iid, void **object)
{
    // The grabber is made as usual and restricted before the caller receives it, so creation
    // succeeds and the failure appears only when the still pin is connected.
    HRESULT hr = kSystemGraphPlatform.createInstance(clsid, context, iid, object);
    if (SUCCEEDED(hr) && IsEqualCLSID(clsid, CLSID_SampleGrabber)) {
        ComPtr<ISampleGrabber> grabber;
        static_cast<IUnknown *>(*object)->QueryInterface(IID_PPV_ARGS(&grabber));
        AM_MEDIA_TYPE type = {};
        type.majortype = MEDIATYPE_Video;
        type.subtype = MEDIASUBTYPE_RGB8;
        grabber->SetMediaType(&type);
    }
    return hr;
}

// The filter graph answers with the given result; S_FALSE still hands out a graph.
HRESULT g_filterGraphResult = S_OK;
// For a failing result no graph is made and *object is left as it was. For S_FALSE a real graph is
// made and only the code changes: FAILED(S_FALSE) is false, creation gives S_OK, and the caller
// gets S_FALSE with a valid pointer. Other classes are created normally.
HRESULT FilterGraphAnswering(REFCLSID clsid, DWORD context, REFIID iid, void **object)
{
    if (!IsEqualCLSID(clsid, CLSID_FilterGraph))
        return kSystemGraphPlatform.createInstance(clsid, context, iid, object);
    if (FAILED(g_filterGraphResult))
        return g_filterGraphResult;
    const HRESULT hr = kSystemGraphPlatform.createInstance(clsid, context, iid, object);
    // A genuine creation failure takes precedence, so a success code is not returned without an
    // object.
    return SUCCEEDED(hr) ? g_filterGraphResult : hr;
}

HRESULT WINAPI RefusingTable(DWORD, IRunningObjectTable **)
{
    return E_OUTOFMEMORY;
}
} // namespace

TEST_F(Graph, AMissingSampleGrabberFailsTheBuildOfAStillCamera)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    g_refusedClass = CLSID_SampleGrabber;
    g_graphPlatform.createInstance = RefusingOneClass;
    LogCapture log;
    EXPECT_EQ(Open(camera), 0);
    EXPECT_TRUE(log.Contains(L"Error creating  SampleGrabber....\r\n"));
    // 0x80004003 is E_POINTER: there is no grabber to add, so the adding step reports a failure of
    // its own after the creating step.
    EXPECT_TRUE(log.Contains(L"Error AddFilter  SampleGrabber....0x80004003"));
    EXPECT_TRUE(log.Contains(L"BuildPreviewGraph Failed....\r\n"));
    EXPECT_FALSE(DefaultCamera().bDeviceOpen.load());
    EXPECT_FALSE(DefaultCamera().pGraph || DefaultCamera().pCaptureFilter || DefaultCamera().pBuilder);
}

// After a failed construction or wiring nothing of the camera stays alive, so the host can
// open it again, or another one.
TEST_F(Graph, AFailedOpenLetsGoOfTheCamera)
{
    struct Case {
        const char *name;
        CLSID refused;
        const wchar_t *failureLine;
    };
    // The two classes fail at different stages. The renderer is needed by InitCapFilters, the
    // grabber only later by BuildPreviewGraph, when the capture filter and the graph already exist
    // and have to be let go again.
    const Case cases[] = {
        {"the renderer cannot be made", CLSID_EnhancedVideoRenderer,
         L"InitCapFilters Failed....\r\n"},
        {"the grabber cannot be made", CLSID_SampleGrabber, L"BuildPreviewGraph Failed....\r\n"},
    };
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    const LONG objectsBefore = VcamLiveObjects();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_refusedClass = c.refused;
        g_graphPlatform.createInstance = RefusingOneClass;
        LogCapture log;
        EXPECT_EQ(Open(camera), 0);
        EXPECT_TRUE(log.Contains(c.failureLine));
        // Checked before DeinitializeDevice is called, so the failed open itself must have
        // released the camera.
        EXPECT_EQ(VcamLiveObjects(), objectsBefore);
        EXPECT_FALSE(DefaultCamera().pCaptureFilter || DefaultCamera().pGraph || DefaultCamera().pVideoRenderer || DefaultCamera().pNullRenderer ||
                     DefaultCamera().pGrabberFilter || DefaultCamera().pCameraCapturePin || DefaultCamera().pStillCapturePin);
        // With no camera open there is nothing to close, and the answer is -2, not 0.
        EXPECT_EQ(DeinitializeDevice(), -2);
        // The real functions must be back before the next open, which has to succeed. The next
        // round installs the refusal again.
        g_graphPlatform = kSystemGraphPlatform;
        EXPECT_EQ(Open(camera), -1);
        EXPECT_EQ(DeinitializeDevice(), 0);
    }
}

TEST_F(Graph, AFilterGraphThatCannotBeMadeFailsTheOpen)
{
    struct Case {
        HRESULT result;
        bool creationLine; // only a failed creation says so
    };
    // S_FALSE passes SUCCEEDED, yet the open must still fail: the library accepts S_OK alone. As
    // the creation did not fail, that case lacks the creation line but logs the later ones.
    const Case cases[] = {{REGDB_E_CLASSNOTREG, true}, {E_OUTOFMEMORY, true}, {S_FALSE, false}};
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    g_graphPlatform.createInstance = FilterGraphAnswering;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "result 0x" << std::hex << c.result);
        g_filterGraphResult = c.result;
        LogCapture log;
        EXPECT_EQ(Open(camera), 0);
        EXPECT_EQ(log.Contains(L"CoCreateInstance failed for Filter Graph \n"), c.creationLine);
        EXPECT_TRUE(log.Contains(L"Cannot instantiate filtergraph....\r\n"));
        EXPECT_TRUE(log.Contains(L"InitCapFiltersFail .... \n"));
        EXPECT_TRUE(log.Contains(L"InitCapFilters Failed....\r\n"));
        EXPECT_FALSE(log.Contains(L"filtergraph instantiated....\r\n"));
        EXPECT_FALSE(DefaultCamera().bDeviceOpen.load());
    }
    // With the graph back the same camera opens.
    g_graphPlatform = kSystemGraphPlatform;
    EXPECT_EQ(Open(camera), -1);
}

TEST_F(Graph, ABuildThatFailsAfterTheStillBranchLeavesNothingToTheNextCamera)
{
    const VcamDevice still = devices.Add(VCAM_MODEL_SUPPORTED);
    const VcamDevice noStill = devices.Add(VCAM_MODEL_NO_STILL_PIN);
    // The last argument switches the refusal on with 1 and off with 0. Camera control is queried
    // after the still branch is built, so the failure comes when the still pin, grabber and video
    // control have been set.
    VcamFailInterface(still.id, IID_IAMCameraControl, 1);
    LogCapture log;
    EXPECT_EQ(Open(still), 0);
    VcamFailInterface(still.id, IID_IAMCameraControl, 0);
    // 0x80004002 is E_NOINTERFACE, the refused query's result.
    EXPECT_TRUE(log.Contains(L"BuildPreviewGraph::Query Camera control failed 0x80004002"));
    EXPECT_FALSE(DefaultCamera().pGraph || DefaultCamera().pCaptureFilter || DefaultCamera().pVSC || DefaultCamera().pSSC || DefaultCamera().pBuilder);

    // The camera without a still pin has no still branch, also none left from the first.
    ASSERT_EQ(Open(noStill), -1);
    // A pointer left from the first camera would show here, since this camera's build has no still
    // branch to overwrite it.
    EXPECT_FALSE(DefaultCamera().pStillCapturePin || DefaultCamera().pGrabber || DefaultCamera().pVideoControl);
    EXPECT_EQ(PeerFilter(DefaultCamera().pSmartTeePin.Get()).Get(), DefaultCamera().pVideoRenderer.Get());
}

TEST_F(Graph, AStillPinThatCannotConnectLeavesThePreviewUnconnected)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    g_graphPlatform.createInstance = PickyGrabber;
    LogCapture log;
    EXPECT_EQ(Open(camera), -1); // the build still succeeds
    EXPECT_TRUE(log.Contains(L"BuildPreviewGraph::Rendering the Still Pin failed 0x"));
    EXPECT_TRUE(log.Contains(L"BuildPreviewGraph::BuildGraphforDefault failed\r\n"));
    // The failed still branch keeps the renderer from being connected, though it is already in the
    // graph. The capture pin's link to the Smart Tee was made earlier and stays.
    EXPECT_FALSE(PeerFilter(DefaultCamera().pSmartTeePin.Get()));
    EXPECT_EQ(PeerFilter(DefaultCamera().pCameraCapturePin.Get()).Get(), DefaultCamera().pSmartTee.Get());

    // The unconnected renderer, grabber and Null Renderer leave with the rest, so a rebuild
    // adds each of them once, under its own name.
    const std::vector<std::wstring> built = SortedNames(DefaultCamera().pGraph.Get());
    TearDownGraph(DefaultCamera());
    EXPECT_EQ(FiltersOf(DefaultCamera().pGraph.Get()).size(), 1u);
    ASSERT_EQ(BuildPreviewGraph(DefaultCamera()), S_OK);
    // PickyGrabber is still installed, so both builds meet the same failure. A filter left behind
    // by the teardown would appear as an extra entry, since a graph gives a second filter of the
    // same name a changed one.
    EXPECT_EQ(SortedNames(DefaultCamera().pGraph.Get()), built);
}

TEST_F(Graph, ARefusedRotRegistrationFailsTheBuild)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    g_graphPlatform.getRunningObjectTable = RefusingTable;
    LogCapture log;
    EXPECT_EQ(Open(camera), 0);
    EXPECT_TRUE(log.Contains(L"Failed to register filter graph with ROT!"));
    // 0 stands for no registration, so a later teardown has nothing to revoke.
    EXPECT_EQ(DefaultCamera().dwRotRegister, 0u);
    EXPECT_FALSE(DefaultCamera().bDeviceOpen.load());
}

TEST_F(Graph, StartPreviewWithoutAStatusCallbackGivesMinus5)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED);
    ASSERT_EQ(Open(camera), -1);
    // exchange puts in null and hands back the stored callback in one step. It is put back after
    // the check, so the rest of the run has its callback again.
    const DeviceStatusCallback stored = g_pfnDeviceStatusCallback.exchange(nullptr);
    EXPECT_EQ(StartPreview(), UVCCAM_MISSING);
    g_pfnDeviceStatusCallback = stored;
}

namespace {
// Does nothing, as the test looks only at the graph; a subscription just needs a function to call.
void __cdecl IgnorePreviewFrame(void *, const PreviewFrameInfo *, const unsigned char *) {}
} // namespace

// A host that never subscribes gets the graph as it always was; a subscription adds the frames
// branch on the Smart Tee's capture output at the next build, and it goes with the next one after
// the host unsubscribed.
TEST_F(Graph, TheFramesBranchIsInTheGraphOnlyWhileTheHostSubscribes)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED, nullptr, L"Graph Camera");
    // Written in sorted order, because SortedNames returns its names sorted and the vectors are
    // compared element by element.
    const std::vector<std::wstring> plain = {L"Enhanced Video Renderer", L"Graph Camera",
                                             L"Null Renderer", L"Sample Grabber", L"SmartTee"};
    ASSERT_EQ(Open(camera), -1);
    EXPECT_EQ(SortedNames(DefaultCamera().pGraph.Get()), plain);
    // The branch is decided when the graph is built, so the camera is closed first and the
    // subscription made before the next open.
    ASSERT_EQ(DeinitializeDevice(), 0);

    ASSERT_EQ(SubscribePreviewFrames(IgnorePreviewFrame, nullptr, UVCCAM_FRAMES_NATIVE,
                                     UVCCAM_FRAMES_EVERY, 4),
              0);
    ASSERT_EQ(Open(camera), -1);
    std::vector<std::wstring> withBranch = plain;
    withBranch.push_back(L"Frame Grabber");
    withBranch.push_back(L"Frame Null Renderer");
    // The two added names belong between "Enhanced Video Renderer" and "Graph Camera", not at the
    // end, so the list must be sorted again before comparing.
    std::sort(withBranch.begin(), withBranch.end());
    EXPECT_EQ(SortedNames(DefaultCamera().pGraph.Get()), withBranch);
    // The Smart Tee's capture output -> the frames' grabber -> their null renderer; the rest as
    // without it.
    ComPtr<IBaseFilter> grabber = PeerFilter(OutputPin(DefaultCamera().pSmartTee.Get(), 0).Get());
    // Stops here if the capture output is unconnected, because the next lines call through the
    // pointer.
    ASSERT_TRUE(grabber);
    FILTER_INFO info = {};
    grabber->QueryFilterInfo(&info);
    if (info.pGraph != nullptr)
        info.pGraph->Release();
    EXPECT_EQ(std::wstring(info.achName), L"Frame Grabber");
    ComPtr<IBaseFilter> renderer = PeerFilter(OutputPin(grabber.Get(), 0).Get());
    ASSERT_TRUE(renderer);
    EXPECT_EQ(PeerFilter(DefaultCamera().pSmartTeePin.Get()).Get(), DefaultCamera().pVideoRenderer.Get());
    EXPECT_EQ(PeerFilter(DefaultCamera().pStillCapturePin.Get()).Get(), DefaultCamera().pGrabberFilter.Get());

    // Unsubscribed: the branch stays until the graph is built again.
    ASSERT_EQ(UnsubscribePreviewFrames(), 0);
    // Unsubscribing must not alter a graph that is already built, as the filters are still
    // connected; only the teardown and rebuild below bring back the plain list.
    EXPECT_EQ(SortedNames(DefaultCamera().pGraph.Get()), withBranch);
    TearDownGraph(DefaultCamera());
    ASSERT_EQ(BuildPreviewGraph(DefaultCamera()), S_OK);
    EXPECT_EQ(SortedNames(DefaultCamera().pGraph.Get()), plain);
}
