// Benchmark (not a test): how many vendor controls per second the library answers with one
// thread and with four calling at once, against the same two KsProperty calls made straight on
// the virtual camera's extension-unit node followed by the same debugger-output lines, written
// without any lock, in one run.
//   xu_bench [rounds per thread]
// A round is one get (GetOrlaCamSceneMode) and one set (SetOrlaCamSceneMode). The bare reference
// is no alternative: without a lock the SET of one thread and the GET of another share the node,
// so replies cross between threads; the bench counts the replies that came back for another
// command.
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

#include "bench_camera.h"
#include "com_holders.h"
#include "platform_extras.h"
#include "bench_timing.h"
#include "uvccam.h"
#include "log_capture.h"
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
    const ComPtr<IMoniker> moniker = CameraMoniker(path);
    ComPtr<IBaseFilter> filter;
    ComPtr<IKsTopologyInfo> topology;
    if (!moniker || FAILED(moniker->BindToObject(nullptr, nullptr, IID_PPV_ARGS(&filter))) ||
        FAILED(filter.As(&topology)))
        return nullptr;
    DWORD count = 0;
    topology->get_NumNodes(&count);
    for (DWORD node = 0; node < count; ++node) {
        GUID type = GUID_NULL;
        topology->get_NodeType(node, &type);
        if (!IsEqualGUID(type, KSNODETYPE_DEV_SPECIFIC))
            continue;
        ComPtr<IUnknown> instance;
        ComPtr<IKsControl> control;
        if (FAILED(topology->CreateNodeInstance(node, IID_IUnknown, &instance)) ||
            FAILED(instance->QueryInterface(IID_IKsControl, &control)))
            return nullptr;
        nodeId = node;
        return control;
    }
    return nullptr;
}

// The two calls one vendor control makes: the command as a SET, the reply as a GET. True when the
// reply is the one to this command and says success; crossed counts replies to another command.
bool Exchange(IKsControl *node, ULONG nodeId, BYTE *buffer, int &crossed)
{
    const BYTE command = buffer[1];
    KSP_NODE property = {};
    property.Property.Set = kXuSet;
    property.Property.Id = kOrlaSelector;
    property.Property.Flags = KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY;
    property.NodeId = nodeId;
    ULONG returned = 0;
    if (FAILED(node->KsProperty(&property.Property, sizeof(property), buffer, 32, &returned)))
        return false;
    property.Property.Flags = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY;
    if (FAILED(node->KsProperty(&property.Property, sizeof(property), buffer, 32, &returned)))
        return false;
    if (buffer[1] != command) {
        ++crossed;
        return false;
    }
    return buffer[6] == 1;
}

// What one export writes to the debugger output: one entry per OutputDebugStringW call.
using Lines = std::vector<std::wstring>;

// The lines the library writes for one get and one set: the bare reference writes them too.
struct ControlLines {
    Lines get, set;
};

ControlLines RecordControlLines()
{
    ControlLines lines;
    uint8_t mode = 0;
    LogCapture log;
    GetOrlaCamSceneMode(&mode);
    lines.get = log.Lines();
    log.Clear();
    SetOrlaCamSceneMode(mode);
    lines.set = log.Lines();
    return lines;
}

void Write(const Lines &lines)
{
    for (const std::wstring &line : lines)
        OutputDebugStringW(line.c_str());
}

// The camera keeps a wire log of bounded length, dearer to append to once full; the bench keeps
// it short.
constexpr int kRoundsPerLogClear = 100;

struct Outcome {
    int failures = 0;
    int crossed = 0;
};

Outcome RunLibrary(int device, int rounds, int salt)
{
    Outcome outcome;
    for (int i = 0; i < rounds; ++i) {
        if (i % kRoundsPerLogClear == 0)
            VcamWireLogClear(device);
        uint8_t read = 0;
        outcome.failures += GetOrlaCamSceneMode(&read) == 0 ? 0 : 1;
        outcome.failures += SetOrlaCamSceneMode(static_cast<uint8_t>((i + salt) % 8)) == 0 ? 0 : 1;
    }
    return outcome;
}

Outcome RunBare(IKsControl *node, ULONG nodeId, int device, int rounds, int salt,
                const ControlLines &lines)
{
    Outcome outcome;
    BYTE buffer[32];
    for (int i = 0; i < rounds; ++i) {
        if (i % kRoundsPerLogClear == 0)
            VcamWireLogClear(device);
        std::memset(buffer, 0, sizeof(buffer));
        buffer[1] = kGetScene;
        outcome.failures += Exchange(node, nodeId, buffer, outcome.crossed) ? 0 : 1;
        Write(lines.get);
        std::memset(buffer, 0, sizeof(buffer));
        buffer[1] = kSetScene;
        buffer[2] = static_cast<BYTE>((i + salt) % 8);
        outcome.failures += Exchange(node, nodeId, buffer, outcome.crossed) ? 0 : 1;
        Write(lines.set);
    }
    return outcome;
}

struct Throughput {
    int64_t callsPerSecond = 0;
    Outcome outcome;
};

// threads threads run one kind at once, started together; two calls a round.
template <typename Body>
Throughput RunThreads(int threads, int rounds, Body body)
{
    std::vector<Outcome> perThread(static_cast<size_t>(threads));
    std::vector<std::thread> workers;
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            WaitForSingleObject(go, INFINITE);
            perThread[static_cast<size_t>(t)] = body(t);
        });
    Sleep(20); // every worker waits on the event
    const int64_t start = NowTicks();
    SetEvent(go);
    for (std::thread &worker : workers)
        worker.join();
    const int64_t us = TicksToUs(NowTicks() - start);
    CloseHandle(go);
    Throughput result;
    for (const Outcome &o : perThread) {
        result.outcome.failures += o.failures;
        result.outcome.crossed += o.crossed;
    }
    const int64_t calls = 2LL * threads * rounds;
    result.callsPerSecond = us > 0 ? calls * 1000000 / us : 0;
    return result;
}

void Report(const char *what, const Throughput &one, const Throughput &four)
{
    std::printf("%-34s 1 thread %7" PRId64 " calls/s, 4 threads %7" PRId64
                " calls/s, 4 threads / 1 thread %s  (failed %d and %d, crossed replies %d and %d)\n",
                what, one.callsPerSecond, four.callsPerSecond,
                RatioText(RatioHundredths(four.callsPerSecond, one.callsPerSecond)).text,
                one.outcome.failures, four.outcome.failures, one.outcome.crossed,
                four.outcome.crossed);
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
            const ControlLines lines = RecordControlLines();
            std::printf("xu_bench: %d rounds per thread (a get and a set each), %zu + %zu "
                        "debugger-output calls a round\n",
                        rounds, lines.get.size(), lines.set.size());
            auto library = [&](int t) { return RunLibrary(device, rounds, t); };
            auto bare = [&](int t) {
                return RunBare(node.Get(), nodeId, device, rounds, t, lines);
            };
            RunThreads(1, rounds / 10 + 1, library); // warm-up
            RunThreads(1, rounds / 10 + 1, bare);
            const Throughput library1 = RunThreads(1, rounds, library);
            const Throughput library4 = RunThreads(4, rounds, library);
            const Throughput bare1 = RunThreads(1, rounds, bare);
            const Throughput bare4 = RunThreads(4, rounds, bare);
            Report("library:", library1, library4);
            Report("bare calls + lines, no lock:", bare1, bare4);
            std::printf("(the bare reference takes no lock: the SET of one thread and the GET of "
                        "another share the node, so replies cross between threads and a host "
                        "would read another command's reply)\n");
            std::printf("library / bare: 1 thread %s, 4 threads %s\n",
                        RatioText(RatioHundredths(library1.callsPerSecond, bare1.callsPerSecond)).text,
                        RatioText(RatioHundredths(library4.callsPerSecond, bare4.callsPerSecond)).text);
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
