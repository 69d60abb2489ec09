// The capture filter as the system device enumerator lists and binds it: registration, pins,
// stream configuration, frame-rate lists and the standard controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <vector>

#include "com_helpers.h"
#include "uvccam_ids.h"
#include "vcam_fixture.h"

namespace {

std::wstring Lower(std::wstring text)
{
    for (auto &c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

class VcamFilter : public ::testing::Test {
protected:
    void TearDown() override
    {
        devices.Vcam().RemoveAllDevices();
        EXPECT_TRUE(devices.Vcam().WaitForNoLiveObjects());
    }

    ComApartment com;
    VcamDevices devices;
};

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
    EXPECT_EQ(ReadDeviceProperty(camera.path, L"CLSID").size(), 38u);

    HRESULT hr = E_FAIL;
    ComPtr<IBaseFilter> filter = BindDevice(camera.path, &hr);
    EXPECT_EQ(hr, S_OK);
    ASSERT_NE(filter, nullptr);
    ComPtr<IAMFilterMiscFlags> flags;
    ASSERT_EQ(filter.As(&flags), S_OK);
    EXPECT_EQ(flags->GetMiscFlags(), static_cast<ULONG>(AM_FILTER_MISC_FLAGS_IS_SOURCE));

    filter.Reset();
    flags.Reset();
    EXPECT_EQ(devices.Vcam().RemoveDevice(camera.id), 0);
    EXPECT_EQ(FindDeviceMoniker(camera.path), nullptr);
    EXPECT_EQ(devices.Vcam().RemoveDevice(camera.id), -1);
}

TEST_F(VcamFilter, GeneratedPathsCarryEachModelsIdsInLowerCase)
{
    const std::wstring supported = L"vid_" + Lower(UVCCAM_VENDOR_ID_TEXT) + L"&pid_" +
                                   Lower(UVCCAM_PRODUCT_ID_TEXT);
    struct Case {
        int model;
        bool supportedIds;
    } cases[] = {
        {VCAM_MODEL_SUPPORTED, true},          {VCAM_MODEL_NO_STILL_PIN, true},
        {VCAM_MODEL_NO_XU_NODE, true},         {VCAM_MODEL_XU_NO_NODE_INSTANCE, true},
        {VCAM_MODEL_XU_NO_KSCONTROL, true},    {VCAM_MODEL_OTHER_VENDOR, false},
    };
    std::vector<std::wstring> paths;
    for (const Case &c : cases) {
        const VcamDevice camera = devices.Add(c.model);
        EXPECT_EQ(camera.path.rfind(L"\\\\?\\usb#vid_", 0), 0u) << c.model;
        EXPECT_EQ(camera.path.find(supported) != std::wstring::npos, c.supportedIds) << c.model;
        EXPECT_NE(BindDevice(camera.path), nullptr) << c.model;
        paths.push_back(camera.path);
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(std::unique(paths.begin(), paths.end()), paths.end()) << "paths are unique";
}

TEST_F(VcamFilter, TheEnumeratorListsDevicesInTheOrderTheyWereAdded)
{
    std::vector<std::wstring> added;
    for (int i = 0; i < 4; ++i)
        added.push_back(devices.Add(i % 2 == 0 ? VCAM_MODEL_SUPPORTED : VCAM_MODEL_OTHER_VENDOR).path);
    std::vector<std::wstring> listed;
    for (const std::wstring &path : VcamDevices::EnumerationOrder())
        if (std::find(added.begin(), added.end(), path) != added.end())
            listed.push_back(path);
    EXPECT_EQ(listed, added);
}

TEST_F(VcamFilter, TwentyFiveDevicesAtOnceAndNoMore)
{
    for (int i = 0; i < 25; ++i)
        devices.Add();
    EXPECT_LT(devices.Vcam().AddDevice(VCAM_MODEL_SUPPORTED, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(VcamDevices::EnumerationOrder().size(), 25u);
}

TEST_F(VcamFilter, LongPathsAndNamesAreKeptWhole)
{
    const std::wstring path = L"\\\\?\\usb#vid_" + Lower(UVCCAM_VENDOR_ID_TEXT) + L"&pid_" +
                              Lower(UVCCAM_PRODUCT_ID_TEXT) + L"&mi_00#" +
                              std::wstring(300, L'7') + L"#{65e8773d-8f56-11d0-a3b9-00a0c9223196}";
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
        ASSERT_EQ(PinCount(filter.Get()), static_cast<int>(c.categories.size())) << c.model;
        for (std::size_t i = 0; i < c.categories.size(); ++i) {
            ComPtr<IPin> pin = PinOf(filter.Get(), static_cast<int>(i));
            EXPECT_EQ(PinCategory(pin.Get()), c.categories[i]) << c.model << " pin " << i;
            PIN_DIRECTION direction = PINDIR_INPUT;
            EXPECT_EQ(pin->QueryDirection(&direction), S_OK);
            EXPECT_EQ(direction, PINDIR_OUTPUT);
            PIN_INFO info{};
            ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
            EXPECT_EQ(info.pFilter, filter.Get());
            info.pFilter->Release();
            ComPtr<IPin> peer;
            EXPECT_EQ(pin->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
            EXPECT_EQ(peer, nullptr);
            EXPECT_EQ(pin->Disconnect(), S_FALSE);
        }
    }
}

// How the library finds the pins and their stream configurations.
TEST_F(VcamFilter, TheCaptureGraphBuilderFindsPinsAndStreamConfigsByCategory)
{
    struct Case {
        int model;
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
        ASSERT_EQ(graph->AddFilter(filter.Get(), L"Camera"), S_OK);

        ComPtr<IAMStreamConfig> config;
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
            HRESULT hr = builder->FindPin(filter.Get(), PINDIR_OUTPUT, nullptr, nullptr, TRUE,
                                          index, &found);
            EXPECT_EQ(SUCCEEDED(hr), index == 0 || c.still) << c.model << " index " << index;
            if (SUCCEEDED(hr)) {
                EXPECT_EQ(found, PinOf(filter.Get(), index));
            }
        }
        graph->RemoveFilter(filter.Get());
    }
}
