// vcam_stream_client: a client of a standing virtual camera in a process of its own, for the
// tests of one client at a time across processes.
//   vcam_stream_client PATH
// Binds the camera of PATH, connects its capture pin to a Sample Grabber and a Null Renderer and
// pauses the camera's filter, as a graph does first; prints "pause 0x<hr>". Refused: prints
// "streaming threads N, frames N" (what this process's filter sends) and ends with exit code 3.
// Otherwise runs the graph, prints "streaming" once three frames have arrived, and streams until
// the event Local\uvccam-vcam-client-<its process id> is set (or it is ended); then stops the
// graph, prints "stopped" and ends with 0.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "capture_graph.h"
#include "host_window.h"
#include "vcam_fixture.h"

int main()
{
    int count = 0;
    LPWSTR *words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr || count != 2) {
        std::fprintf(stderr, "usage: vcam_stream_client PATH\n");
        return 2;
    }
    const std::wstring path = words[1];
    LocalFree(words);
    const std::wstring stopName =
        L"Local\\uvccam-vcam-client-" + std::to_wstring(GetCurrentProcessId());
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, stopName.c_str());

    ComApartment com;
    int exitCode = 0;
    {
        CaptureGraph graph;
        if (HRESULT hr = graph.Build(path, VCAM_PIN_CAPTURE); FAILED(hr)) {
            std::printf("build 0x%08lx\n", static_cast<unsigned long>(hr));
            return 1;
        }
        const HRESULT paused = graph.Camera()->Pause();
        std::printf("pause 0x%08lx\n", static_cast<unsigned long>(paused));
        std::fflush(stdout);
        if (FAILED(paused)) {
            std::printf("streaming threads %d, frames %d\n",
                        VcamStreamingThreads(path.c_str(), VCAM_PIN_CAPTURE),
                        graph.Samples().Count());
            exitCode = 3;
        } else if (FAILED(graph.Run()) || !graph.WaitForSamples(3, 10000)) {
            std::printf("no frames\n");
            exitCode = 1;
        } else {
            std::printf("streaming\n");
            std::fflush(stdout);
            while (MsgWaitForMultipleObjects(1, &stop, FALSE, INFINITE, QS_ALLINPUT) !=
                   WAIT_OBJECT_0)
                PumpUntil([] { return true; }, 0);
            graph.Stop();
            std::printf("stopped\n");
        }
    }
    std::fflush(stdout);
    CloseHandle(stop);
    return exitCode;
}
