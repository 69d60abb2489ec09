// Setting a pin's current format back on it before the graph is wired: SetDefaultStillFormat on
// a fake still pin, and the capture pin's turn inside InitCapFilters, with the builder, the filter
// graph, the moniker and the filters all fakes.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "camera.h"
#include "com_stubs.h"
#include "graph.h"
#include "platform_extras.h"
#include "stream_fixture.h"

namespace {

constexpr DWORD kMjpg = MAKEFOURCC('M', 'J', 'P', 'G');
constexpr DWORD kYuy2 = MAKEFOURCC('Y', 'U', 'Y', '2');

// Every SetFormat got the pin's current format, never a capability's.
void ExpectOnlyCurrentFormatSet(const FakeStreamConfig &config, const char *what)
{
    // With no calls recorded this passes without checking anything, so the tests compare the
    // number of calls separately.
    for (const SetFormatCall &call : config.setFormatCalls) {
        EXPECT_TRUE(IsEqualGUID(call.subtype, config.current.subtype)) << what;
        EXPECT_EQ(call.width, config.current.width) << what;
        EXPECT_EQ(call.height, config.current.height) << what;
        EXPECT_EQ(call.interval, config.current.interval) << what;
        EXPECT_EQ(call.compression, config.current.compression) << what;
    }
}

// A stream configuration whose first call raises a C++ exception.
class ThrowingStreamConfig final : public FakeCom<IAMStreamConfig> {
public:
    HRESULT STDMETHODCALLTYPE SetFormat(AM_MEDIA_TYPE *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFormat(AM_MEDIA_TYPE **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetNumberOfCapabilities(int *, int *) override
    {
        // Leaves through the interface call instead of returning an HRESULT, so only a catch in
        // the routine under test can turn it into a result.
        throw std::runtime_error("configuration gone");
    }
    HRESULT STDMETHODCALLTYPE GetStreamCaps(int, AM_MEDIA_TYPE **, BYTE *) override
    {
        return E_NOTIMPL;
    }
};

} // namespace

TEST_F(StreamOnFakes, StillFormatIsTheCurrentOneSetBackAtTheFirstUsableIndex)
{
    struct Case {
        const char *what;
        void (*arrange)(FakeStreamConfig &);
        int result;
        size_t setFormats;
        std::vector<std::wstring> lines;
    };
    const Case cases[] = {
        {"current format set back", [](FakeStreamConfig &) {}, 0, 1,
         {L"SetDefaultStillFormat iFormat pvi->bmiHeader. ...0 1920  1080  \r\n", L"\r\n"}},
        {"entry size 64", [](FakeStreamConfig &c) { c.capsSize = 64; }, -1, 0, {}},
        {"entry size 256", [](FakeStreamConfig &c) { c.capsSize = 256; }, -1, 0, {}},
        {"count unreadable", [](FakeStreamConfig &c) { c.countResult = E_FAIL; }, -1, 0, {}},
        {"no capabilities", [](FakeStreamConfig &c) { c.capabilities.clear(); }, -1, 0, {}},
        {"no capability entry readable",
         [](FakeStreamConfig &c) {
             c.capabilities.clear();
             c.reportedCount = 3;
         },
         -1, 0, {}},
        {"GetFormat fails at every index", [](FakeStreamConfig &c) { c.getFormatResult = E_FAIL; },
         -1, 0, {}},
        {"GetFormat fails at the first index",
         [](FakeStreamConfig &c) { c.getFormatAnswers = {E_FAIL}; }, 0, 1,
         {L"SetDefaultStillFormat iFormat pvi->bmiHeader. ...1 1920  1080  \r\n", L"\r\n"}},
        {"GetFormat S_FALSE at the first index",
         [](FakeStreamConfig &c) { c.getFormatAnswers = {S_FALSE}; }, 0, 1,
         {L"SetDefaultStillFormat iFormat pvi->bmiHeader. ...1 1920  1080  \r\n", L"\r\n"}},
        {"current format VIDEOINFOHEADER2",
         [](FakeStreamConfig &c) { c.current.formatType = FORMAT_VideoInfo2; }, -1, 0, {}},
        // Counted as done all the same: no other index is tried.
        {"SetFormat refuses",
         [](FakeStreamConfig &c) {
             c.setFormatAnswers = {E_FAIL};
             c.setFormatLastError = 1234;
         },
         0, 1,
         {L"SetDefaultStillFormat iFormat pvi->bmiHeader. ...0 1920  1080  \r\n", L"\r\n",
          L"SetDefaultStillFormat SetFormat failed 0x80004005 1234\r\n", L"\r\n"}},
        {"SetFormat S_FALSE is no failure",
         [](FakeStreamConfig &c) { c.setFormatAnswers = {S_FALSE}; }, 0, 1,
         {L"SetDefaultStillFormat iFormat pvi->bmiHeader. ...0 1920  1080  \r\n", L"\r\n"}},
    };
    for (const Case &c : cases) {
        FakeStreamConfig config;
        // The current format matches no capability, so SetFormat shows which one it got.
        config.capabilities = {
            {MEDIASUBTYPE_YUY2, 640, 480, 333333, FORMAT_VideoInfo, kYuy2},
            {MEDIASUBTYPE_MJPG, 1280, 720, 333333, FORMAT_VideoInfo, kMjpg},
            {MEDIASUBTYPE_YUY2, 320, 240, 333333, FORMAT_VideoInfo, kYuy2},
        };
        config.current = {MEDIASUBTYPE_MJPG, 1920, 1080, 666666, FORMAT_VideoInfo, kMjpg};
        c.arrange(config);
        DefaultCamera().pSSC = &config;
        log.Clear();

        EXPECT_EQ(SetDefaultStillFormat(DefaultCamera()), c.result) << c.what;
        EXPECT_EQ(config.setFormatCalls.size(), c.setFormats) << c.what;
        ExpectOnlyCurrentFormatSet(config, c.what);
        EXPECT_EQ(log.Lines(), c.lines) << c.what;
        EXPECT_EQ(config.refs, 1) << c.what << ": only g_pSSC holds the configuration";
        EXPECT_EQ(config.tracker.refs, 0) << c.what << ": a media type was not freed";
        DefaultCamera().pSSC.Reset();
    }
}

TEST_F(StreamOnFakes, StillFormatWithoutAStillPinConfigurationIsMinusOneAndSilent)
{
    EXPECT_EQ(SetDefaultStillFormat(DefaultCamera()), -1);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(StreamOnFakes, StillFormatTurnsAnExceptionIntoMinusOne)
{
    ThrowingStreamConfig config;
    DefaultCamera().pSSC = &config;
    EXPECT_EQ(SetDefaultStillFormat(DefaultCamera()), -1);
    EXPECT_EQ(log.Lines(),
              (std::vector<std::wstring>{L"Exception SetDefaultStillFormat\r\n", L"\r\n"}));
    DefaultCamera().pSSC.Reset();
    EXPECT_EQ(config.refs, 0);
}

namespace {

// Accepts a filter graph and answers interface lookups; the remaining methods return E_NOTIMPL, so
// a test that came to depend on one of them would see a failure and not a false success.
class FakeCaptureBuilder final : public FakeCom<ICaptureGraphBuilder2> {
public:
    HRESULT STDMETHODCALLTYPE SetFiltergraph(IGraphBuilder *) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFiltergraph(IGraphBuilder **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOutputFileName(const GUID *, LPCOLESTR, IBaseFilter **,
                                                IFileSinkFilter **) override
    {
        return E_NOTIMPL;
    }
    // Only the capture pin's stream configuration, and only under MEDIATYPE_Video; no still pin.
    HRESULT STDMETHODCALLTYPE FindInterface(const GUID *category, const GUID *type, IBaseFilter *,
                                            REFIID iid, void **object) override
    {
        *object = nullptr;
        // The null checks come first because IsEqualGUID takes references, and the GUID pointers
        // are dereferenced for it.
        if (videoConfig == nullptr || category == nullptr || type == nullptr ||
            !IsEqualGUID(*category, PIN_CATEGORY_CAPTURE) || !IsEqualGUID(*type, MEDIATYPE_Video))
            return E_NOINTERFACE;
        // QueryInterface takes a reference for the caller, which is what lets the test check
        // config.refs once the globals are released.
        return videoConfig->QueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE RenderStream(const GUID *, const GUID *, IUnknown *, IBaseFilter *,
                                           IBaseFilter *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ControlStream(const GUID *, const GUID *, IBaseFilter *,
                                            REFERENCE_TIME *, REFERENCE_TIME *, WORD,
                                            WORD) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AllocCapFile(LPCOLESTR, DWORDLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyCaptureFile(LPOLESTR, LPOLESTR, int,
                                              IAMCopyCaptureFileProgress *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindPin(IUnknown *, PIN_DIRECTION, const GUID *, const GUID *,
                                      WINBOOL, int, IPin **) override
    {
        return E_NOTIMPL;
    }

    // Not owned. Null means that the camera has no stream configuration; the test sets it for each
    // row before it calls InitCapFilters.
    FakeStreamConfig *videoConfig = nullptr;
};

class FakeGraph final : public FakeCom<IGraphBuilder> {
public:
    // Reports success without keeping the filter, so the graph adds nothing to the filters'
    // reference counts.
    HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter *, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR, IBaseFilter **) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ConnectDirect(IPin *, IPin *, const AM_MEDIA_TYPE *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Reconnect(IPin *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Disconnect(IPin *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Connect(IPin *, IPin *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Render(IPin *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RenderFile(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter **) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetLogFile(DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Abort() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShouldOperationContinue() override { return E_NOTIMPL; }
};

// Binds to the camera's filter; has no property bag, so the friendly name stays empty.
class FakeMoniker final : public StubMoniker<FakeCom<IMoniker>> {
public:
    HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx *, IMoniker *, REFIID iid,
                                           void **object) override
    {
        // The caller gets its own reference to the filter, to be released like one from a real
        // binding.
        return filter->QueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE BindToStorage(IBindCtx *, IMoniker *, REFIID, void **object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }

    // A plain pointer without a reference; it must be set before anything binds through this
    // moniker.
    IBaseFilter *filter = nullptr;
};

// InitCapFilters with every object it creates or binds replaced by a fake. The Sample Grabber
// cannot be created, which the construction survives.
class CaptureFormatOnFakes : public StreamOnFakes {
protected:
    void SetUp() override
    {
        StreamOnFakes::SetUp();
        active_ = this;
        moniker.filter = static_cast<IBaseFilter *>(&camera);
        DefaultCamera().pDeviceMoniker = &moniker;
        g_graphPlatform.createInstance = CreateFake;
    }
    void TearDown() override
    {
        ReleaseGraphObjects(DefaultCamera());
        DefaultCamera().pDeviceMoniker = nullptr;
        g_graphPlatform = kSystemGraphPlatform;
        active_ = nullptr;
        StreamOnFakes::TearDown();
        EXPECT_EQ(builder.refs, 0);
        EXPECT_EQ(graph.refs, 0);
        EXPECT_EQ(nullRenderer.refs, 0);
        EXPECT_EQ(moniker.refs, 0);
    }

    static void ReleaseGraphObjects(Camera &camera)
    {
        camera.pBuilder.Reset();
        camera.pGraph.Reset();
        camera.pCaptureFilter.Reset();
        camera.pGrabberFilter.Reset();
        camera.pNullRenderer.Reset();
        camera.pVideoRenderer.Reset();
        camera.pVSC.Reset();
        camera.pSSC.Reset();
    }

    // Takes the place of the platform's createInstance and picks the fake by class ID. A class not
    // listed, such as the Sample Grabber's, is answered as not registered, with the output pointer
    // already null.
    static HRESULT CreateFake(REFCLSID clsid, DWORD, REFIID iid, void **object)
    {
        *object = nullptr;
        // The filters are cast to IBaseFilter first, which fixes the base that supplies their
        // IUnknown.
        IUnknown *made = nullptr;
        if (IsEqualCLSID(clsid, CLSID_CaptureGraphBuilder2))
            made = &active_->builder;
        else if (IsEqualCLSID(clsid, CLSID_FilterGraph))
            made = &active_->graph;
        else if (IsEqualCLSID(clsid, CLSID_NullRenderer))
            made = static_cast<IBaseFilter *>(&active_->nullRenderer);
        else if (IsEqualCLSID(clsid, CLSID_EnhancedVideoRenderer))
            made = static_cast<IBaseFilter *>(&active_->renderer);
        else
            return REGDB_E_CLASSNOTREG;
        return made->QueryInterface(iid, object);
    }

    // The lines the capture pin's format step wrote: those after InitCapFilters announces it,
    // up to the still pin's lookup.
    std::vector<std::wstring> CaptureFormatLines() const
    {
        // Works on one copy of the log: the first loop finds the announcement, and the second
        // collects entries until the still pin's line ends the section.
        const std::vector<std::wstring> all = log.Lines();
        std::vector<std::wstring> lines;
        size_t i = 0;
        while (i < all.size() && all[i] != L"InitCapFilters FORMAT_VideoInfo -- \n")
            ++i;
        // An ASSERT cannot be used in a function that returns a value. If the announcement is
        // missing, i is past the end, the loop below does not run, and an empty list is returned
        // with a second failure.
        EXPECT_LT(i, all.size()) << "the capture pin's format step was not announced";
        // With the announcement at entry 4, its line end is entry 5 and the first line of interest
        // is entry 6.
        for (i += 2; i < all.size(); ++i) { // past the announcement and its line end
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix; whatever follows it in the line does not matter.
            if (all[i].rfind(L"InitCapFiltersFail FindInterface Still....", 0) == 0)
                return lines;
            lines.push_back(all[i]);
        }
        ADD_FAILURE() << "the still pin was not looked up";
        return lines;
    }

    FakeCaptureBuilder builder;
    FakeGraph graph;
    FakeFilter nullRenderer;
    FakeMoniker moniker;

private:
    // The fixture of the running test, null between tests.
    static inline CaptureFormatOnFakes *active_ = nullptr;
};

} // namespace

TEST_F(CaptureFormatOnFakes, CapturePinFormatIsSetBackWithItsOwnLines)
{
    struct Case {
        const char *what;
        bool hasConfig;
        void (*arrange)(FakeStreamConfig &);
        size_t setFormats;
        std::vector<std::wstring> lines;
    };
    const Case cases[] = {
        {"no stream configuration", false, [](FakeStreamConfig &) {}, 0,
         {L" iCount ,  iSize. ... 0  0  \r\n", L"\r\n"}},
        {"current format set back", true, [](FakeStreamConfig &) {}, 1,
         {L" iCount ,  iSize. ... 2  128  \r\n", L"\r\n",
          L"iFormat pvi->bmiHeader. ...0 800  600  \r\n", L"\r\n"}},
        {"count unreadable", true, [](FakeStreamConfig &c) { c.countResult = E_FAIL; }, 0,
         {L" iCount ,  iSize. ... 0  0  \r\n", L"\r\n"}},
        {"entry size 64", true, [](FakeStreamConfig &c) { c.capsSize = 64; }, 0,
         {L" iCount ,  iSize. ... 2  64  \r\n", L"\r\n"}},
        {"SetFormat refuses", true,
         [](FakeStreamConfig &c) {
             c.setFormatAnswers = {E_FAIL};
             c.setFormatLastError = 87;
         },
         1,
         {L" iCount ,  iSize. ... 2  128  \r\n", L"\r\n",
          L"iFormat pvi->bmiHeader. ...0 800  600  \r\n", L"\r\n",
          L"InitCapFilters SetFormat failed 0x80004005 87\r\n", L"\r\n"}},
    };
    for (const Case &c : cases) {
        FakeStreamConfig config;
        config.capabilities = {
            {MEDIASUBTYPE_YUY2, 640, 480, 333333, FORMAT_VideoInfo, kYuy2},
            {MEDIASUBTYPE_MJPG, 1280, 720, 333333, FORMAT_VideoInfo, kMjpg},
        };
        config.current = {MEDIASUBTYPE_YUY2, 800, 600, 400000, FORMAT_VideoInfo, kYuy2};
        c.arrange(config);
        builder.videoConfig = c.hasConfig ? &config : nullptr;
        log.Clear();

        EXPECT_EQ(InitCapFilters(DefaultCamera()), S_OK) << c.what;
        EXPECT_EQ(DefaultCamera().pVSC.Get() != nullptr, c.hasConfig) << c.what;
        EXPECT_EQ(config.setFormatCalls.size(), c.setFormats) << c.what;
        ExpectOnlyCurrentFormatSet(config, c.what);
        EXPECT_EQ(CaptureFormatLines(), c.lines) << c.what;
        EXPECT_TRUE(log.Contains(L"InitCapFilters -- true \n")) << c.what;
        EXPECT_EQ(config.tracker.refs, 0) << c.what << ": a media type was not freed";
        ReleaseGraphObjects(DefaultCamera());
        EXPECT_EQ(config.refs, 0) << c.what;
    }
}
