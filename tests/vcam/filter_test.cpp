// The capture filter as the system device enumerator lists and binds it: registration, pins,
// stream configuration, frame-rate lists and the standard controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <vector>

#include "com_helpers.h"
#include "uvccam_ids.h"
#include "vcam_test.h"

namespace {

// The tests add cameras through the fixture, find them again by device path as a host would, and
// check what the bound filter and its pins answer. Lower() builds the lower-case ids that
// generated paths are compared with. PinCategory(), ConfigOf() and Capabilities() read a pin's
// category, stream configuration and format list. Capability indexes tie the calls together: the
// index GetStreamCaps takes is the one GetFrameRateList expects, along with that capability's
// size.
std::wstring Lower(std::wstring text)
{
    for (auto &c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

using VcamFilter = VcamTest;

// GUID_NULL stands for a pin that has no property set or fails the request, so a comparison with a
// real category fails instead of the helper.
GUID PinCategory(IPin *pin)
{
    ComPtr<IKsPropertySet> properties;
    GUID category = GUID_NULL;
    ULONG returned = 0;
    if (SUCCEEDED(pin->QueryInterface(IID_PPV_ARGS(&properties))))
        properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category,
                        sizeof(category), &returned);
    return category;
}

} // namespace

TEST_F(VcamFilter, ADeviceIsListedWithItsNamePathAndClassAndBindsToAFilter)
{
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED, nullptr, L"Bench Camera");
    EXPECT_EQ(ReadDeviceProperty(camera.path, L"FriendlyName"), L"Bench Camera");
    EXPECT_EQ(ReadDeviceProperty(camera.path, L"DevicePath"), camera.path);
    // A CLSID in text form has 32 hexadecimal digits, 4 hyphens and 2 braces, 38 characters in
    // all.
    EXPECT_EQ(ReadDeviceProperty(camera.path, L"CLSID").size(), 38u);

    // Starts as a failure, so S_OK can only have come from the binding.
    HRESULT hr = E_FAIL;
    ComPtr<IBaseFilter> filter = BindDevice(camera.path, &hr);
    EXPECT_EQ(hr, S_OK);
    ASSERT_NE(filter, nullptr);
    ComPtr<IAMFilterMiscFlags> flags;
    ASSERT_EQ(filter.As(&flags), S_OK);
    EXPECT_EQ(flags->GetMiscFlags(), static_cast<ULONG>(AM_FILTER_MISC_FLAGS_IS_SOURCE));

    // Either pointer alone would keep the filter alive, so both are let go before the camera is
    // removed.
    filter.Reset();
    flags.Reset();
    EXPECT_EQ(devices.Vcam().RemoveDevice(camera.id), 0);
    EXPECT_EQ(FindDeviceMoniker(camera.path), nullptr);
    // An id is good for one removal; the second finds no device.
    EXPECT_EQ(devices.Vcam().RemoveDevice(camera.id), -1);
}

TEST_F(VcamFilter, GeneratedPathsCarryEachModelsIdsInLowerCase)
{
    const std::wstring supported =
        L"vid_" + Lower(UVCCAM_VENDOR_ID_TEXT) + L"&pid_" + Lower(UVCCAM_PRODUCT_ID_TEXT);
    struct Case {
        int model;
        // Five models share the supported ids and differ in what the filter offers; only the other
        // vendor's camera must not carry them.
        bool supportedIds;
    } cases[] = {
        {VCAM_MODEL_SUPPORTED, true},       {VCAM_MODEL_NO_STILL_PIN, true},
        {VCAM_MODEL_NO_XU_NODE, true},      {VCAM_MODEL_XU_NO_NODE_INSTANCE, true},
        {VCAM_MODEL_XU_NO_KSCONTROL, true}, {VCAM_MODEL_OTHER_VENDOR, false},
    };
    std::vector<std::wstring> paths;
    for (const Case &c : cases) {
        const VcamDevice camera = devices.Add(c.model);
        // rfind with position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(camera.path.rfind(L"\\\\?\\usb#vid_", 0), 0u) << c.model;
        EXPECT_EQ(camera.path.find(supported) != std::wstring::npos, c.supportedIds) << c.model;
        EXPECT_NE(BindDevice(camera.path), nullptr) << c.model;
        paths.push_back(camera.path);
    }
    // std::unique compares neighbours only, so equal paths must first be sorted next to each
    // other. It returns end() when it dropped nothing.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(std::unique(paths.begin(), paths.end()), paths.end()) << "paths are unique";
}

TEST_F(VcamFilter, TheEnumeratorListsDevicesInTheOrderTheyWereAdded)
{
    std::vector<std::wstring> added;
    for (int i = 0; i < 4; ++i)
        added.push_back(
            devices.Add(i % 2 == 0 ? VCAM_MODEL_SUPPORTED : VCAM_MODEL_OTHER_VENDOR).path);
    std::vector<std::wstring> listed;
    // Paths this test did not add are skipped, and the enumerator's order is kept among the rest.
    // The comparison of whole vectors then also catches a path that is missing or listed twice.
    for (const std::wstring &path : VcamDevices::EnumerationOrder())
        if (std::find(added.begin(), added.end(), path) != added.end())
            listed.push_back(path);
    EXPECT_EQ(listed, added);
}

TEST_F(VcamFilter, TwentyFiveDevicesAtOnceAndNoMore)
{
    for (int i = 0; i < 25; ++i)
        devices.Add();
    // The 26th is refused with a negative id.
    EXPECT_LT(devices.Vcam().AddDevice(VCAM_MODEL_SUPPORTED, nullptr, nullptr, nullptr, 0), 0);
    // The refused device must leave no entry behind, and the count holds only if nothing else is
    // listed beside this test's 25.
    EXPECT_EQ(VcamDevices::EnumerationOrder().size(), 25u);
}

TEST_F(VcamFilter, LongPathsAndNamesAreKeptWhole)
{
    // The run of sevens alone is 300 characters, more than the 260 of MAX_PATH, so a buffer of
    // that size anywhere on the way would cut the path.
    const std::wstring path = L"\\\\?\\usb#vid_" + Lower(UVCCAM_VENDOR_ID_TEXT) + L"&pid_" +
                              Lower(UVCCAM_PRODUCT_ID_TEXT) + L"&mi_00#" + std::wstring(300, L'7') +
                              L"#{65e8773d-8f56-11d0-a3b9-00a0c9223196}";
    const std::wstring name(400, L'N');
    const VcamDevice camera = devices.Add(VCAM_MODEL_SUPPORTED, path, name);
    EXPECT_EQ(camera.path, path);
    EXPECT_EQ(ReadDeviceProperty(path, L"FriendlyName"), name);
    EXPECT_NE(BindDevice(path), nullptr);
}

TEST_F(VcamFilter, PinsCarryTheirCategories)
{
    struct Case {
        int model;
        std::vector<GUID> categories;
    } cases[] = {
        {VCAM_MODEL_SUPPORTED, {PIN_CATEGORY_CAPTURE, PIN_CATEGORY_STILL}},
        {VCAM_MODEL_NO_STILL_PIN, {PIN_CATEGORY_CAPTURE}},
    };
    for (const Case &c : cases) {
        ComPtr<IBaseFilter> filter = BindDevice(devices.Add(c.model).path);
        ASSERT_NE(filter, nullptr);
        // The categories are indexed by pin below, so a different number of pins ends the test
        // here.
        ASSERT_EQ(PinCount(filter.Get()), static_cast<int>(c.categories.size())) << c.model;
        for (std::size_t i = 0; i < c.categories.size(); ++i) {
            ComPtr<IPin> pin = PinOf(filter.Get(), static_cast<int>(i));
            EXPECT_EQ(PinCategory(pin.Get()), c.categories[i]) << c.model << " pin " << i;
            PIN_DIRECTION direction = PINDIR_INPUT;
            EXPECT_EQ(pin->QueryDirection(&direction), S_OK);
            EXPECT_EQ(direction, PINDIR_OUTPUT);
            PIN_INFO info{};
            ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
            // QueryPinInfo hands out a reference to the filter that the caller must release. Adopt
            // takes it over without adding one, and the temporary releases it at the end of the
            // statement.
            EXPECT_EQ(Adopt(info.pFilter), filter);
            ComPtr<IPin> peer;
            EXPECT_EQ(pin->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
            EXPECT_EQ(peer, nullptr);
            // Disconnecting a pin that is not connected is reported as S_FALSE, a success code,
            // not as an error.
            EXPECT_EQ(pin->Disconnect(), S_FALSE);
        }
    }
}

// How the library finds the pins and their stream configurations.
TEST_F(VcamFilter, TheCaptureGraphBuilderFindsPinsAndStreamConfigsByCategory)
{
    struct Case {
        int model;
        // Whether the model has a second pin; it decides both the still lookup and FindPin's index
        // 1.
        bool still;
    } cases[] = {{VCAM_MODEL_SUPPORTED, true}, {VCAM_MODEL_NO_STILL_PIN, false}};
    for (const Case &c : cases) {
        ComPtr<IBaseFilter> filter = BindDevice(devices.Add(c.model).path);
        ASSERT_NE(filter, nullptr);
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_PPV_ARGS(&graph)),
                  S_OK);
        ComPtr<ICaptureGraphBuilder2> builder;
        ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_PPV_ARGS(&builder)),
                  S_OK);
        ASSERT_EQ(builder->SetFiltergraph(graph.Get()), S_OK);
        // The filter joins the graph that the builder was given, before the builder is asked to
        // search it.
        ASSERT_EQ(graph->AddFilter(filter.Get(), L"Camera"), S_OK);

        ComPtr<IAMStreamConfig> config;
        // No pin offers interleaved video, so this must fail even though the category fits: the
        // major type narrows the search too.
        EXPECT_TRUE(FAILED(builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved,
                                                  filter.Get(), IID_IAMStreamConfig, &config)));
        EXPECT_EQ(builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, filter.Get(),
                                         IID_IAMStreamConfig, &config),
                  S_OK);
        EXPECT_NE(config, nullptr);
        config.Reset();
        HRESULT still = builder->FindInterface(&PIN_CATEGORY_STILL, &MEDIATYPE_Video, filter.Get(),
                                               IID_IAMStreamConfig, &config);
        EXPECT_EQ(SUCCEEDED(still), c.still) << c.model;
        config.Reset();

        for (int index = 0; index < 2; ++index) {
            ComPtr<IPin> found;
            // With no category or type given, index counts the unconnected output pins. A camera
            // without a still pin has only index 0.
            HRESULT hr = builder->FindPin(filter.Get(), PINDIR_OUTPUT, nullptr, nullptr, TRUE,
                                          index, &found);
            EXPECT_EQ(SUCCEEDED(hr), index == 0 || c.still) << c.model << " index " << index;
            if (SUCCEEDED(hr)) {
                // The builder's order has to agree with that of EnumPins, by which PinOf counts;
                // the same COM pointer shows it is the same pin.
                EXPECT_EQ(found, PinOf(filter.Get(), index));
            }
        }
        // The graph holds a reference of its own to the filter until the filter is taken out.
        graph->RemoveFilter(filter.Get());
    }
}

namespace {

struct Capability {
    GUID subtype;
    LONG width, height;
    LONGLONG defaultInterval;
};

// Keeps the pin's order but leaves out entries that cannot be read or are not FORMAT_VideoInfo. A
// position in the result is therefore a capability index only while nothing was left out.
std::vector<Capability> Capabilities(IAMStreamConfig *config)
{
    std::vector<Capability> caps;
    int count = 0, size = 0;
    // 128 is the size of VIDEO_STREAM_CONFIG_CAPS, the structure GetStreamCaps fills below; any
    // other size gives an empty list.
    if (FAILED(config->GetNumberOfCapabilities(&count, &size)) || size != 128)
        return caps;
    for (int i = 0; i < count; ++i) {
        TaskMediaType type;
        VIDEO_STREAM_CONFIG_CAPS scc{};
        // The result is tested first, as type holds nothing to read after a failure, and the
        // format type before Info(), whose cast is right only for a VIDEOINFOHEADER.
        if (config->GetStreamCaps(i, type.Put(), reinterpret_cast<BYTE *>(&scc)) != S_OK ||
            type->formattype != FORMAT_VideoInfo)
            continue;
        caps.push_back({type->subtype, type.Info().bmiHeader.biWidth,
                        type.Info().bmiHeader.biHeight, type.Info().AvgTimePerFrame});
    }
    return caps;
}

// index follows EnumPins, and the pin must exist; the result is null if it has no IAMStreamConfig.
ComPtr<IAMStreamConfig> ConfigOf(IBaseFilter *filter, int pin)
{
    ComPtr<IAMStreamConfig> config;
    PinOf(filter, pin).As(&config);
    return config;
}

} // namespace

TEST_F(VcamFilter, BothPinsListTheirFormatsInVideoStreamConfigCaps)
{
    ComPtr<IBaseFilter> filter = BindDevice(devices.Add().path);
    struct Case {
        int pin;
        std::vector<GUID> subtypes;
    } cases[] = {
        {VCAM_PIN_CAPTURE,
         {MEDIASUBTYPE_RGB32, MEDIASUBTYPE_YUY2, MEDIASUBTYPE_UYVY, MEDIASUBTYPE_MJPG}},
        {VCAM_PIN_STILL, {MEDIASUBTYPE_MJPG, MEDIASUBTYPE_YUY2}},
    };
    for (const Case &c : cases) {
        ComPtr<IAMStreamConfig> config = ConfigOf(filter.Get(), c.pin);
        int count = 0, size = 0;
        ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
        EXPECT_EQ(size, 128);
        std::vector<Capability> caps = Capabilities(config.Get());
        // Capabilities() drops what it cannot read, so equal counts show that every entry was
        // readable and of that format type.
        EXPECT_EQ(static_cast<int>(caps.size()), count) << "all FORMAT_VideoInfo";
        for (const GUID &subtype : c.subtypes) {
            int sizes = 0;
            for (const Capability &cap : caps)
                sizes += cap.subtype == subtype;
            // UYVY on the capture pin needs one size; every other pair, such as YUY2 on the still
            // pin, needs at least two.
            EXPECT_GE(sizes, c.pin == VCAM_PIN_CAPTURE && subtype == MEDIASUBTYPE_UYVY ? 1 : 2)
                << "pin " << c.pin;
        }
        TaskMediaType type;
        VIDEO_STREAM_CONFIG_CAPS scc{};
        // count is one past the last index. The answer is S_FALSE, a success code, so SUCCEEDED
        // alone would not end a host's loop over the list.
        EXPECT_EQ(config->GetStreamCaps(count, type.Put(), reinterpret_cast<BYTE *>(&scc)),
                  S_FALSE);
    }
}

TEST_F(VcamFilter, ThePreviewStartsAsRgb32At640x480And30)
{
    ComPtr<IBaseFilter> filter = BindDevice(devices.Add().path);
    TaskMediaType current;
    ASSERT_EQ(ConfigOf(filter.Get(), 0)->GetFormat(current.Put()), S_OK);
    EXPECT_EQ(current->subtype, MEDIASUBTYPE_RGB32);
    EXPECT_EQ(current->formattype, FORMAT_VideoInfo);
    EXPECT_EQ(current.Info().bmiHeader.biWidth, 640);
    EXPECT_EQ(current.Info().bmiHeader.biHeight, 480);
    // Intervals are in units of 100 ns: 10,000,000 / 30 gives 333333.
    EXPECT_EQ(current.Info().AvgTimePerFrame, 333333);
    // RGB32 takes 4 bytes a pixel, which makes 1,228,800 bytes a frame.
    EXPECT_EQ(current->lSampleSize, 640u * 480u * 4u);
}

TEST_F(VcamFilter, SetFormatTakesWhatACapabilityDescribesAndNothingElse)
{
    ComPtr<IBaseFilter> filter = BindDevice(devices.Add().path);
    ComPtr<IAMStreamConfig> config = ConfigOf(filter.Get(), 0);
    int count = 0, size = 0;
    ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    // The capabilities are looked up by what they describe, so the test does not depend on their
    // order; -1 means not found.
    int mjpg720 = -1, yuy2Vga = -1;
    for (int i = 0; i < count; ++i) {
        TaskMediaType type;
        VIDEO_STREAM_CONFIG_CAPS scc{};
        config->GetStreamCaps(i, type.Put(), reinterpret_cast<BYTE *>(&scc));
        if (type->subtype == MEDIASUBTYPE_MJPG && type.Info().bmiHeader.biWidth == 1280)
            mjpg720 = i;
        if (type->subtype == MEDIASUBTYPE_YUY2 && type.Info().bmiHeader.biWidth == 640)
            yuy2Vga = i;
    }
    ASSERT_GE(mjpg720, 0);
    ASSERT_GE(yuy2Vga, 0);

    struct Case {
        const char *what;
        int capability;
        // What the caller asks for, in 100 ns units: 666666 is 15 frames a second, 166666 is 60
        // and 1000000 is 10.
        LONGLONG interval;
        bool yuy2Subtype; // the subtype replaced, the format block left as it was
        LONG width;       // 0: the capability's
        HRESULT expected;
        // The interval GetFormat reports afterwards, read for accepted cases only. A rate between
        // two listed ones is not kept as asked: 344827 (10,000,000 / 29) becomes 333667, which is
        // 29.97 frames a second. An interval of 0 becomes the default, 333333.
        LONGLONG currentInterval;
    } cases[] = {
        {"a listed rate", mjpg720, 666666, false, 0, S_OK, 666666},
        {"29 frames a second runs at 29.97", mjpg720, 344827, false, 0, S_OK, 333667},
        {"no rate: the default", mjpg720, 0, false, 0, S_OK, 333333},
        {"faster than listed", mjpg720, 166666, false, 0, VFW_E_INVALIDMEDIATYPE, 0},
        {"slower than listed", yuy2Vga, 1000000, false, 0, VFW_E_INVALIDMEDIATYPE, 0},
        {"YUY2 written over an MJPG capability", mjpg720, 333333, true, 0, VFW_E_INVALIDMEDIATYPE,
         0},
        {"a size no capability has", yuy2Vga, 333333, false, 800, VFW_E_INVALIDMEDIATYPE, 0},
    };
    for (const Case &c : cases) {
        TaskMediaType type;
        VIDEO_STREAM_CONFIG_CAPS scc{};
        ASSERT_EQ(config->GetStreamCaps(c.capability, type.Put(), reinterpret_cast<BYTE *>(&scc)),
                  S_OK);
        // Points into the format block that type owns, so the changes below are part of what
        // SetFormat receives.
        auto *info = reinterpret_cast<VIDEOINFOHEADER *>(type->pbFormat);
        info->AvgTimePerFrame = c.interval;
        if (c.yuy2Subtype)
            type->subtype = MEDIASUBTYPE_YUY2;
        if (c.width != 0)
            info->bmiHeader.biWidth = c.width;
        EXPECT_EQ(config->SetFormat(type.Get()), c.expected) << c.what;
        if (c.expected != S_OK)
            continue;
        TaskMediaType current;
        ASSERT_EQ(config->GetFormat(current.Put()), S_OK);
        EXPECT_EQ(current.Info().AvgTimePerFrame, c.currentInterval) << c.what;
        // Holds for each accepted case because all of them start from the MJPG capability; a new
        // case that accepts another subtype would need its own expectation.
        EXPECT_EQ(current->subtype, MEDIASUBTYPE_MJPG) << c.what;
    }
    EXPECT_EQ(config->SetFormat(nullptr), E_POINTER);

    // The pin lists the current format first, as the Sample Grabber's reconnection expects.
    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(PinOf(filter.Get(), 0)->EnumMediaTypes(&types), S_OK);
    TaskMediaType first;
    // The fetched count may be null because just one type is asked for.
    ASSERT_EQ(types->Next(1, first.Put(), nullptr), S_OK);
    // The last format accepted was MJPG at 1280, and four refusals and a null came after it. That
    // it is still first shows that a refused SetFormat leaves the current format alone.
    EXPECT_EQ(first->subtype, MEDIASUBTYPE_MJPG);
    EXPECT_EQ(first.Info().bmiHeader.biWidth, 1280);
}

TEST_F(VcamFilter, EachCapabilityHasAFrameRateListOfItsOwn)
{
    ComPtr<IBaseFilter> filter = BindDevice(devices.Add().path);
    ComPtr<IAMVideoControl> control;
    ASSERT_EQ(filter.As(&control), S_OK);
    ComPtr<IPin> capture = PinOf(filter.Get(), 0);
    std::vector<Capability> caps = Capabilities(ConfigOf(filter.Get(), 0).Get());
    ASSERT_FALSE(caps.empty());
    // Gathered over all capabilities, since only one of them has to list this rate.
    bool ntscRate = false;
    for (std::size_t i = 0; i < caps.size(); ++i) {
        const SIZE size = {caps[i].width, caps[i].height};
        long count = 0;
        TaskMemPtr<LONGLONG> rates;
        ASSERT_EQ(control->GetFrameRateList(capture.Get(), static_cast<long>(i), size, &count,
                                            rates.Put()),
                  S_OK);
        ASSERT_GE(count, 2) << "capability " << i;
        // Ties the two interfaces together: the rate in the capability's media type must lead its
        // list.
        EXPECT_EQ(rates[0], caps[i].defaultInterval) << "the first rate is the default";
        // 333667 is 10,000,000 / 29.97, rounded.
        for (long k = 0; k < count; ++k)
            ntscRate = ntscRate || rates[static_cast<std::size_t>(k)] == 333667;
        long sizeOnly = 0;
        // A null list pointer asks for the number of rates only, and that has to agree with the
        // full call.
        EXPECT_EQ(control->GetFrameRateList(capture.Get(), static_cast<long>(i), size, &sizeOnly,
                                            nullptr),
                  S_OK);
        EXPECT_EQ(sizeOnly, count);
        // The index is valid and only the width is wrong, so the size must be checked against that
        // very capability.
        const SIZE other = {size.cx + 16, size.cy};
        EXPECT_EQ(control->GetFrameRateList(capture.Get(), static_cast<long>(i), other, &count,
                                            rates.Put()),
                  E_INVALIDARG);
    }
    EXPECT_TRUE(ntscRate) << "one capability runs at 29.97";
    long count = 0;
    TaskMemPtr<LONGLONG> rates;
    // The first index past the end is refused, whatever the size.
    EXPECT_EQ(control->GetFrameRateList(capture.Get(), static_cast<long>(caps.size()),
                                        SIZE{640, 480}, &count, rates.Put()),
              E_INVALIDARG);
}

TEST_F(VcamFilter, OnlyTheStillPinTakesATrigger)
{
    ComPtr<IBaseFilter> filter = BindDevice(devices.Add().path);
    ComPtr<IAMVideoControl> control;
    ASSERT_EQ(filter.As(&control), S_OK);
    ComPtr<IPin> capture = PinOf(filter.Get(), 0), still = PinOf(filter.Get(), 1);
    long caps = -1;
    ASSERT_EQ(control->GetCaps(still.Get(), &caps), S_OK);
    EXPECT_NE(caps & VideoControlFlag_Trigger, 0);
    ASSERT_EQ(control->GetCaps(capture.Get(), &caps), S_OK);
    EXPECT_EQ(caps & VideoControlFlag_Trigger, 0);
    // The wrong pin is an invalid argument, unlike the E_FAIL of a still pin whose trigger is set
    // to be refused.
    EXPECT_EQ(control->SetMode(capture.Get(), VideoControlFlag_Trigger), E_INVALIDARG);
    EXPECT_EQ(control->SetMode(still.Get(), VideoControlFlag_Trigger), S_OK);
    // All bits are set at first, so a GetMode that reported success without writing would fail the
    // check below.
    long mode = -1;
    ASSERT_EQ(control->GetMode(still.Get(), &mode), S_OK);
    EXPECT_EQ(mode & VideoControlFlag_Trigger, 0) << "a trigger is an action, not a mode";
    // A pin of another filter is not ours.
    ComPtr<IBaseFilter> other = BindDevice(devices.Add().path);
    // Pin 1 of the other camera is a still pin as well, so only its owner can be the reason for
    // the refusal.
    EXPECT_EQ(control->GetCaps(PinOf(other.Get(), 1).Get(), &caps), E_INVALIDARG);
}

TEST_F(VcamFilter, StandardControlsKeepTheirValuesAcrossFilterInstances)
{
    const VcamDevice camera = devices.Add();
    {
        // This filter and its interfaces are released at the end of the block, before the second
        // one is bound, so the values have to be kept by the camera and not by the filter.
        ComPtr<IBaseFilter> filter = BindDevice(camera.path);
        ComPtr<IAMVideoProcAmp> procAmp;
        ComPtr<IAMCameraControl> cameraControl;
        ASSERT_EQ(filter.As(&procAmp), S_OK);
        ASSERT_EQ(filter.As(&cameraControl), S_OK);
        long minimum = 0, maximum = 0, step = 0, defaultValue = 0, flags = 0;
        ASSERT_EQ(procAmp->GetRange(VideoProcAmp_Brightness, &minimum, &maximum, &step,
                                    &defaultValue, &flags),
                  S_OK);
        EXPECT_LT(minimum, maximum);
        EXPECT_EQ(flags, VideoProcAmp_Flags_Manual);
        EXPECT_EQ(procAmp->Set(VideoProcAmp_Brightness, maximum, VideoProcAmp_Flags_Manual), S_OK);
        // One step beyond the range is refused, not clamped, and the value set before must survive
        // it, as the second filter shows.
        EXPECT_EQ(procAmp->Set(VideoProcAmp_Brightness, maximum + 1, VideoProcAmp_Flags_Manual),
                  E_INVALIDARG);
        EXPECT_EQ(procAmp->Set(VideoProcAmp_Brightness, 0, VideoProcAmp_Flags_Auto), E_INVALIDARG)
            << "manual only";
        // Overwrites the brightness range in the shared variables, so nothing after this line may
        // take them for brightness.
        ASSERT_EQ(cameraControl->GetRange(CameraControl_Exposure, &minimum, &maximum, &step,
                                          &defaultValue, &flags),
                  S_OK);
        EXPECT_EQ(flags, CameraControl_Flags_Auto | CameraControl_Flags_Manual);
        EXPECT_EQ(cameraControl->Set(CameraControl_Exposure, minimum, CameraControl_Flags_Manual),
                  S_OK);
        // Focus is left automatic and exposure manual, so the flags of both kinds are read back
        // later.
        EXPECT_EQ(cameraControl->Set(CameraControl_Focus, 0, CameraControl_Flags_Auto), S_OK);
    }
    ComPtr<IBaseFilter> again = BindDevice(camera.path);
    ComPtr<IAMVideoProcAmp> procAmp;
    ComPtr<IAMCameraControl> cameraControl;
    ASSERT_EQ(again.As(&procAmp), S_OK);
    ASSERT_EQ(again.As(&cameraControl), S_OK);
    long value = 0, flags = 0, minimum = 0, maximum = 0, step = 0, defaultValue = 0, caps = 0;
    // The first filter's range went out of scope, so it is read again to know which maximum was
    // set. Its flags go to caps, apart from the flags of the current value.
    procAmp->GetRange(VideoProcAmp_Brightness, &minimum, &maximum, &step, &defaultValue, &caps);
    ASSERT_EQ(procAmp->Get(VideoProcAmp_Brightness, &value, &flags), S_OK);
    EXPECT_EQ(value, maximum);
    EXPECT_EQ(flags, VideoProcAmp_Flags_Manual);
    cameraControl->GetRange(CameraControl_Exposure, &minimum, &maximum, &step, &defaultValue,
                            &caps);
    ASSERT_EQ(cameraControl->Get(CameraControl_Exposure, &value, &flags), S_OK);
    EXPECT_EQ(value, minimum);
    EXPECT_EQ(flags, CameraControl_Flags_Manual);
    ASSERT_EQ(cameraControl->Get(CameraControl_Focus, &value, &flags), S_OK);
    // Only the flag is compared, as no particular value was asked for in automatic mode.
    EXPECT_EQ(flags, CameraControl_Flags_Auto);
    // White balance starts automatic.
    ASSERT_EQ(procAmp->Get(VideoProcAmp_WhiteBalance, &value, &flags), S_OK);
    EXPECT_EQ(flags, VideoProcAmp_Flags_Auto);
    // Controls the camera lacks.
    EXPECT_EQ(procAmp->Get(VideoProcAmp_ColorEnable, &value, &flags), E_PROP_ID_UNSUPPORTED);
    EXPECT_EQ(cameraControl->Get(CameraControl_Iris, &value, &flags), E_PROP_ID_UNSUPPORTED);
    // A negative number is no property either and gets the same answer, so the lower bound matters
    // as much as the upper.
    EXPECT_EQ(cameraControl->Get(-2, &value, &flags), E_PROP_ID_UNSUPPORTED);
    // The power-line frequency, which IAMVideoProcAmp carries as property 13.
    EXPECT_EQ(procAmp->Get(13, &value, &flags), S_OK);
}

TEST_F(VcamFilter, ControlInterfacesShareTheFiltersIdentity)
{
    ComPtr<IBaseFilter> filter = BindDevice(devices.Add().path);
    ComPtr<IAMCameraControl> cameraControl;
    ASSERT_EQ(filter.As(&cameraControl), S_OK);
    // COM requires that a query for IUnknown give the same pointer from each interface of an
    // object; that is how a host tells that two interfaces belong to one filter.
    ComPtr<IUnknown> fromFilter, fromPart;
    filter.As(&fromFilter);
    cameraControl.As(&fromPart);
    EXPECT_EQ(fromFilter, fromPart);
    ComPtr<IAMVideoProcAmp> procAmp;
    // A query made on one control interface has to reach the other, not just the interfaces of its
    // own part.
    EXPECT_EQ(cameraControl.As(&procAmp), S_OK);
    ComPtr<IAMStreamConfig> config;
    EXPECT_EQ(filter.As(&config), E_NOINTERFACE) << "stream configurations are the pins'";
    ComPtr<IReferenceClock> clock;
    EXPECT_EQ(filter.As(&clock), E_NOINTERFACE);
}

// A standing device (the demo's): written once, served by the vcam of any process that binds it.
TEST_F(VcamFilter, AStandingDeviceIsServedByThisProcessAndGoesWithTheRest)
{
    // Receives the generated path; the length passed with it is counted in characters, not bytes.
    wchar_t path[512] = {};
    ASSERT_EQ(VcamAddStandingDevice(VCAM_MODEL_SUPPORTED, nullptr, L"Standing", path, 512), 0);
    // An ordinary device beside the standing one, so that the removal below has one of each kind
    // to take away.
    const VcamDevice other = devices.Add();
    {
        // Held only inside this block, so no filter of the standing device is left when the
        // devices are removed.
        ComPtr<IBaseFilter> filter = BindDevice(path);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(PinCount(filter.Get()), 2);
    }
    EXPECT_EQ(ReadDeviceProperty(path, L"FriendlyName"), L"Standing");
    EXPECT_NE(FindDeviceMoniker(other.path), nullptr);
    // One call must remove the standing entry as well as the device this process added.
    devices.Vcam().RemoveAllDevices();
    EXPECT_EQ(FindDeviceMoniker(path), nullptr);
    EXPECT_EQ(FindDeviceMoniker(other.path), nullptr);
}
