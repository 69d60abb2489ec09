#include "com_helpers.h"

const GUID kXuSet = {0xA8E5782B, 0x36E6, 0x4FA1, {0x87, 0xF8, 0x83, 0xE3, 0x2B, 0x32, 0x31, 0x24}};
const GUID kNodeDevSpecific = {
    0x941C7AC0, 0xC559, 0x11D0, {0x8A, 0x2B, 0x00, 0xA0, 0xC9, 0x25, 0x5A, 0xC1}};

void TaskMediaType::Reset()
{
    if (type_ == nullptr)
        return;
    CoTaskMemFree(type_->pbFormat);
    if (type_->pUnk != nullptr)
        type_->pUnk->Release();
    CoTaskMemFree(type_);
    type_ = nullptr;
}

ComPtr<IMoniker> FindDeviceMoniker(const std::wstring &path)
{
    ComPtr<ICreateDevEnum> devices;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&devices))))
        return nullptr;
    ComPtr<IEnumMoniker> monikers;
    if (devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) != S_OK)
        return nullptr;
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        ComPtr<IPropertyBag> bag;
        if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag)))) {
            VariantValue value;
            V_VT(value.Get()) = VT_BSTR;
            if (SUCCEEDED(bag->Read(L"DevicePath", value.Get(), nullptr)) &&
                path == V_BSTR(value.Get()))
                return moniker;
        }
        moniker.Reset();
    }
    return nullptr;
}

ComPtr<IBaseFilter> BindDevice(const std::wstring &path, HRESULT *result)
{
    ComPtr<IBaseFilter> filter;
    HRESULT hr = E_FAIL;
    if (ComPtr<IMoniker> moniker = FindDeviceMoniker(path))
        hr = moniker->BindToObject(nullptr, nullptr, IID_PPV_ARGS(&filter));
    if (result != nullptr)
        *result = hr;
    return filter;
}

std::wstring ReadDeviceProperty(const std::wstring &path, const wchar_t *name)
{
    ComPtr<IMoniker> moniker = FindDeviceMoniker(path);
    if (moniker == nullptr)
        return L"";
    ComPtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag))))
        return L"";
    VariantValue value;
    V_VT(value.Get()) = VT_BSTR;
    if (FAILED(bag->Read(name, value.Get(), nullptr)))
        return L"";
    return V_BSTR(value.Get());
}

ComPtr<IPin> PinOf(IBaseFilter *filter, int index)
{
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins)))
        return nullptr;
    ComPtr<IPin> pin;
    for (int i = 0; pins->Next(1, &pin, nullptr) == S_OK; ++i) {
        if (i == index)
            return pin;
        pin.Reset();
    }
    return nullptr;
}

int PinCount(IBaseFilter *filter)
{
    int count = 0;
    while (PinOf(filter, count) != nullptr)
        ++count;
    return count;
}

const CLSID kClsidSampleGrabber = {
    0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
const CLSID kClsidNullRenderer = {
    0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
const CLSID kClsidEnhancedVideoRenderer = {
    0xFA10746C, 0x9B63, 0x4B6C, {0xBC, 0x49, 0xFC, 0x30, 0x0E, 0xA5, 0xF2, 0x56}};
const GUID kVideoRenderService = {
    0x1092A86C, 0xAB1A, 0x459A, {0xA3, 0x36, 0x83, 0x1F, 0xBC, 0x4D, 0x11, 0xFF}};

std::wstring TestOutputPath(const std::wstring &file)
{
#ifdef VCAM_TEST_OUTPUT_DIR
    std::string unixDir = VCAM_TEST_OUTPUT_DIR;
    // Wine's drive Z: is the root of the Unix file system.
    std::wstring dir = L"Z:" + std::wstring(unixDir.begin(), unixDir.end());
    for (auto &c : dir)
        if (c == L'/')
            c = L'\\';
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir + L"\\" + file;
#else
    return file;
#endif
}

bool WriteFileBytes(const std::wstring &path, const void *data, std::size_t size)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(file);
    return ok && written == size;
}
