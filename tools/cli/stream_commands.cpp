// preview, watch and demo: the commands that run until time is up or the user ends them.
#include "commands.h"
#include "console.h"
#include "errors.h"
#include "formats.h"
#include "library.h"
#include "numbers.h"
#include "session.h"
#include "text.h"

namespace cli {

namespace {

int SecondsOption(const Invocation &invocation, int fallback, int64_t minimum)
{
    const std::vector<std::string> *values = invocation.Option("--seconds");
    return values == nullptr
               ? fallback
               : static_cast<int>(IntegerArgument((*values)[0], "--seconds", minimum, 86400));
}

const char *EndText(WaitEnd end)
{
    switch (end) {
    case WaitEnd::Done:
        return "done";
    case WaitEnd::TimedOut:
        return "time is up";
    case WaitEnd::Interrupted:
        return "interrupted";
    case WaitEnd::WindowClosed:
        return "the window was closed";
    }
    return "";
}

std::string StatusText(int32_t status, const Session &session)
{
    switch (status) {
    case UVCCAM_STATUS_DEVICE_ARRIVED:
        return "a capture device arrived";
    case UVCCAM_STATUS_OTHER_DEVICE_REMOVED:
        return "a capture device other than the open camera was removed";
    case UVCCAM_STATUS_OPEN_DEVICE_REMOVED:
        return "the open camera was removed (" + session.Opened().name +
               "); the library has closed it";
    case UVCCAM_STATUS_PREVIEW_STARTED:
        return "the preview started";
    case UVCCAM_STATUS_PREVIEW_STOPPED:
        return "the preview stopped";
    default:
        return "an unknown status";
    }
}

// An empty marker file that tells a watching script the preview is on screen.
void WriteMarker(const std::string &file)
{
    HANDLE handle = CreateFileW(Wide(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw Failure(Format("cannot create '%s' (error %lu)", file.c_str(), GetLastError()));
    CloseHandle(handle);
}

} // namespace

int RunPreview(const Invocation &invocation)
{
    const int seconds = SecondsOption(invocation, 5, 0);
    Session session(invocation.camera, CameraNeed::Required, true);
    Check("StartPreview", Uvccam().StartPreview());
    Print(seconds == 0
              ? "previewing " + session.Opened().name + " until Ctrl+C or the window is closed"
              : Format("previewing %s for %d s (Ctrl+C or closing the window ends it)",
                       session.Opened().name.c_str(), seconds));
    const WaitEnd end = session.PumpUntil([&] { return session.CameraRemoved(); },
                                          seconds == 0 ? INFINITE
                                                       : static_cast<DWORD>(seconds) * 1000);
    if (session.CameraRemoved())
        throw Failure("the camera was removed during the preview");
    Check("StopPreview", Uvccam().StopPreview());
    Print(std::string("preview stopped: ") + EndText(end));
    return 0;
}

int RunWatch(const Invocation &invocation)
{
    const int seconds = SecondsOption(invocation, 0, 1);
    int count = 0;
    if (const std::vector<std::string> *values = invocation.Option("--count"))
        count = static_cast<int>(IntegerArgument((*values)[0], "--count", 1, 86400));
    Session session(invocation.camera, CameraNeed::IfAttached, false);
    Print(session.HasCamera()
              ? Format("watching, with camera [%u] %s open; Ctrl+C ends the watch",
                       static_cast<unsigned>(session.Opened().index),
                       session.Opened().name.c_str())
              : std::string("watching, with no camera attached; Ctrl+C ends the watch"));
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    int seen = 0;
    for (;;) {
        DWORD wait = INFINITE;
        if (seconds > 0) {
            const ULONGLONG now = GetTickCount64();
            wait = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        }
        const WaitEnd end = session.PumpUntil([&] { return session.HasStatuses(); }, wait);
        for (const int32_t status : session.TakeStatuses()) {
            SYSTEMTIME now;
            GetLocalTime(&now);
            Print(Format("%02u:%02u:%02u status %d: %s", now.wHour, now.wMinute, now.wSecond,
                         static_cast<int>(status), StatusText(status, session).c_str()));
            ++seen;
        }
        if (count > 0 && seen >= count) {
            Print(Format("watch ended: %d event(s)", seen));
            return 0;
        }
        if (end != WaitEnd::Done) {
            Print(Format("watch ended: %s, %d event(s)", EndText(end), seen));
            return 0;
        }
    }
}

int RunDemo(const Invocation &invocation)
{
    const std::string &folder = invocation.arguments[0];
    const DWORD attributes = GetFileAttributesW(Wide(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw Failure(Format("no folder '%s' to write the demo's files to", folder.c_str()));
    RunList(invocation);
    {
    Session session(invocation.camera, CameraNeed::Required, true);
    Print("opened " + session.Opened().name);
    PrintCameraInfo(session);
    PrintPinFormats(false);
    PrintPinFormats(true);
    Check("StartPreview", Uvccam().StartPreview());
    Print("previewing");
    session.PumpUntil([] { return false; }, 1500);
    WriteMarker(folder + "\\preview.ready");
    const std::vector<unsigned char> still = AwaitStill(session, 5);
    WriteStill(still, CurrentFormat(true), folder + "\\still.jpg", "still");
    session.PumpUntil([] { return false; }, 2000);
    Check("StopPreview", Uvccam().StopPreview());
    }
    Print("closed");
    return 0;
}

} // namespace cli
