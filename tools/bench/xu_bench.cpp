// Benchmark (not a test): what one vendor control costs through the library, against the same
// two KsProperty calls made straight on the virtual camera's extension-unit node, in one run.
//   xu_bench [rounds per thread]
// Reports the median of one get (GetOrlaCamSceneMode) and one set (SetOrlaCamSceneMode) for the
// library and by hand, and their ratio, with one thread and with four calling at once. Each of
// the two controls writes two log lines (four OutputDebugStringW calls); the cost of those calls
// alone is reported beside, since under Wine every one of them raises and dispatches an exception.
#include <windows.h>
#include <dshow.h>
#include <ks.h>
#include <ksmedia.h>
#include <ksproxy.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "com_holders.h"
#include "platform_extras.h"
#include "bench_timing.h"
#include "uvccam.h"
#include "vcam_control.h"

namespace {

// {A8E5782B-36E6-4FA1-87F8-83E32B323124}
constexpr GUID kXuSet = {0xA8E5782B, 0x36E6, 0x4FA1, {0x87, 0xF8, 0x83, 0xE3, 0x2B, 0x32, 0x31, 0x24}};
constexpr ULONG kOrlaSelector = 6;
constexpr BYTE kGetScene = 0x01;
constexpr BYTE kSetScene = 0x02;

void __cdecl IgnoreStatus(int32_t *) {}
void __cdecl IgnoreFrame(unsigned char *, int32_t *) {}

// The extension-unit node of the device at path, opened the shortest way.
ComPtr<IKsControl> OpenNode(const std::wstring &path, ULONG &nodeId)
{
    ComPtr<ICreateDevEnum> devices;
    ComPtr<IEnumMoniker> monikers;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&devices))) ||
        devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) != S_OK)
        return nullptr;
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag))))
            continue;
        VariantHolder value;
        value->vt = VT_BSTR;
        const bool match = SUCCEEDED(bag->Read(L"DevicePath", value.Get(), nullptr)) &&
                           value->vt == VT_BSTR && path == value->bstrVal;
        if (!match)
            continue;
        ComPtr<IBaseFilter> filter;
        ComPtr<IKsTopologyInfo> topology;
        if (FAILED(moniker->BindToObject(nullptr, nullptr, IID_PPV_ARGS(&filter))) ||
            FAILED(filter.As(&topology)))
            return nullptr;
        DWORD count = 0;
        topology->get_NumNodes(&count);
        for (DWORD node = 0; node < count; ++node) {
            GUID type = GUID_NULL;
            topology->get_NodeType(node, &type);
            if (IsEqualGUID(type, KSNODETYPE_DEV_SPECIFIC)) {
                ComPtr<IUnknown> instance;
                ComPtr<IKsControl> control;
                if (FAILED(topology->CreateNodeInstance(node, IID_IUnknown, &instance)) ||
                    FAILED(instance->QueryInterface(IID_IKsControl, &control)))
                    return nullptr;
                nodeId = node;
                return control;
            }
        }
    }
    return nullptr;
}

// The two calls one vendor control makes: the command as a SET, the reply as a GET.
bool Exchange(IKsControl *node, ULONG nodeId, BYTE *buffer)
{
    KSP_NODE property = {};
    property.Property.Set = kXuSet;
    property.Property.Id = kOrlaSelector;
    property.Property.Flags = KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY;
    property.NodeId = nodeId;
    ULONG returned = 0;
    if (FAILED(node->KsProperty(&property.Property, sizeof(property), buffer, 32, &returned)))
        return false;
    property.Property.Flags = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY;
    return SUCCEEDED(node->KsProperty(&property.Property, sizeof(property), buffer, 32, &returned)) &&
           buffer[6] == 1;
}

struct Samples {
    std::vector<double> libraryGet, librarySet, directGet, directSet, logLines;
    int failures = 0;

    void Append(const Samples &other)
    {
        for (auto [to, from] : {std::pair{&libraryGet, &other.libraryGet},
                                std::pair{&librarySet, &other.librarySet},
                                std::pair{&directGet, &other.directGet},
                                std::pair{&directSet, &other.directSet},
                                std::pair{&logLines, &other.logLines}})
            to->insert(to->end(), from->begin(), from->end());
        failures += other.failures;
    }
};

// The debugger output one of the two controls writes: two lines, each followed by its line end.
void WriteTheControlsLines()
{
    OutputDebugStringW(L"GetVideoControlRequestTRV 0 for control 1 \n");
    OutputDebugStringW(L"\r\n");
    OutputDebugStringW(L"GetOrlaCamSceneMode passed...\r\n");
    OutputDebugStringW(L"\r\n");
}

// The camera keeps a wire log of bounded length, dearer to append to once full; the bench keeps
// it short, outside the timed calls.
constexpr int kRoundsPerLogClear = 100;

// One thread's rounds. The four kinds alternate, so drifts of the machine touch all alike.
Samples Run(IKsControl *node, ULONG nodeId, int device, int rounds, int salt)
{
    Samples samples;
    BYTE buffer[32];
    for (int i = 0; i < rounds; ++i) {
        if (i % kRoundsPerLogClear == 0)
            VcamWireLogClear(device);
        const uint8_t mode = static_cast<uint8_t>((i + salt) % 8);
        uint8_t read = 0;

        double start = NowUs();
        samples.failures += GetOrlaCamSceneMode(&read) == 0 ? 0 : 1;
        samples.libraryGet.push_back(NowUs() - start);

        std::memset(buffer, 0, sizeof(buffer));
        buffer[1] = kGetScene;
        start = NowUs();
        samples.failures += Exchange(node, nodeId, buffer) ? 0 : 1;
        samples.directGet.push_back(NowUs() - start);

        start = NowUs();
        samples.failures += SetOrlaCamSceneMode(mode) == 0 ? 0 : 1;
        samples.librarySet.push_back(NowUs() - start);

        std::memset(buffer, 0, sizeof(buffer));
        buffer[1] = kSetScene;
        buffer[2] = mode;
        start = NowUs();
        samples.failures += Exchange(node, nodeId, buffer) ? 0 : 1;
        samples.directSet.push_back(NowUs() - start);

        start = NowUs();
        WriteTheControlsLines();
        samples.logLines.push_back(NowUs() - start);
    }
    return samples;
}

Samples RunThreads(IKsControl *node, ULONG nodeId, int device, int threads, int rounds)
{
    std::vector<Samples> perThread(static_cast<size_t>(threads));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] { perThread[static_cast<size_t>(t)] = Run(node, nodeId, device, rounds, t);
        });
    for (std::thread &worker : workers)
        worker.join();
    Samples all;
    for (const Samples &s : perThread)
        all.Append(s);
    return all;
}

void Report(int threads, const Samples &s)
{
    const double lg = Median(s.libraryGet), dg = Median(s.directGet);
    const double ls = Median(s.librarySet), ds = Median(s.directSet);
    const double lines = Median(s.logLines);
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("%d thread%s  get: library %8.2f us, direct %6.2f us, ratio %6.1f | "
                "set: library %8.2f us, direct %6.2f us, ratio %6.1f\n",
                threads, threads == 1 ? " " : "s", lg, dg, ratio(lg, dg), ls, ds, ratio(ls, ds));
    std::printf("           the four debugger-output calls alone %.2f us; without them the library's "
                "get is %.1fx and its set %.1fx the direct calls  (%zu samples each, %d failed)\n",
                lines, ratio(lg - lines, dg), ratio(ls - lines, ds), s.libraryGet.size(),
                s.failures);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"xu_bench";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"xu_bench", L"xu_bench", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
    if (InitializeDShow(window, IgnoreStatus, IgnoreFrame) != 0 || VcamRegisterServer() != 0) {
        std::printf("could not start the library or register the virtual camera\n");
        return 1;
    }
    VcamRemoveAllDevices();
    wchar_t path[1024] = {};
    const int device = VcamAddDevice(VCAM_MODEL_SUPPORTED, nullptr, nullptr, path, 1024);
    const std::string narrowPath(path, path + wcslen(path));
    int code = 1;
    if (device < 0 || InitializeDevice(narrowPath.c_str()) != UVCCAM_DEVICE_READY) {
        std::printf("could not open the virtual camera through the library\n");
    } else {
        ULONG nodeId = 0;
        ComPtr<IKsControl> node = OpenNode(path, nodeId);
        if (!node) {
            std::printf("could not open the virtual camera's extension-unit node\n");
        } else {
            std::printf("xu_bench: %d rounds per thread; median of one call each\n", rounds);
            Run(node.Get(), nodeId, device, rounds / 10 + 1, 0); // warm-up
            Report(1, RunThreads(node.Get(), nodeId, device, 1, rounds));
            Report(4, RunThreads(node.Get(), nodeId, device, 4, rounds));
            code = 0;
        }
        node.Reset();
        DeinitializeDevice();
    }
    VcamRemoveAllDevices();
    DeinitializeDShow();
    DestroyWindow(window);
    return code;
}
