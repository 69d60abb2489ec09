// preview, stream, watch and demo: the commands that run until time is up or the user ends them.
#include "clock.h"
#include "commands.h"
#include "console.h"
#include "errors.h"
#include "files.h"
#include "formats.h"
#include "frame_rate.h"
#include "json_output.h"
#include "library.h"
#include "numbers.h"
#include "session.h"
#include "text.h"

namespace cli {

namespace {

// The fallback skips the range check, so a caller can use 0 for no limit while minimum keeps the
// user from typing it, as RunWatch does. The cap of 86400 keeps the later product in milliseconds,
// 86400000, inside a DWORD and below INFINITE.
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

// The status's name in the watch's JSON lines.
const char *StatusName(int32_t status)
{
    switch (status) {
    case UVCCAM_STATUS_DEVICE_ARRIVED:
        return "device_arrived";
    case UVCCAM_STATUS_OTHER_DEVICE_REMOVED:
        return "other_device_removed";
    case UVCCAM_STATUS_OPEN_DEVICE_REMOVED:
        return "open_device_removed";
    case UVCCAM_STATUS_PREVIEW_STARTED:
        return "preview_started";
    case UVCCAM_STATUS_PREVIEW_STOPPED:
        return "preview_stopped";
    default:
        return "unknown";
    }
}

std::string StatusText(int32_t status, const Session &session)
{
    switch (status) {
    case UVCCAM_STATUS_DEVICE_ARRIVED:
        return "a capture device arrived";
    case UVCCAM_STATUS_OTHER_DEVICE_REMOVED:
        return "a capture device other than the open camera was removed";
    // The name is read after the removal, so the session has to keep its record of the camera once
    // the camera is gone.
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

// Reads three values by index without counting them, so the option must have been parsed with
// three. The commands call this before they open the session, which puts argument parsing ahead of
// the camera.
std::optional<ImageProperty> FormatOption(const Invocation &invocation)
{
    if (const std::vector<std::string> *values = invocation.Option("--format"))
        return FormatArgument((*values)[0], (*values)[1], (*values)[2]);
    return std::nullopt;
}

// The frame rate of the running stream once a second until deadline (NowMicroseconds; 0: none)
// or until the wait ends otherwise, then the summary. Answers why it ended.
WaitEnd PrintFrameRates(Session &session, int64_t deadline)
{
    FrameRateMeter meter(session);
    // The deadline was set before this wait, so time spent on the first frame comes out of the
    // requested seconds. A wait that ends early returns without a summary, while a missing first
    // frame still goes on to the measuring.
    const std::optional<int64_t> first = meter.AwaitFirstFrame(5000);
    if (meter.End() != WaitEnd::Done)
        return meter.End();
    Print(first ? Format("first frame after %lld ms", static_cast<long long>(*first))
                : std::string("no first frame within 5 s"));
    RateTotals totals;
    for (int second = 1;; ++second) {
        // Windows last one second, with the final one cut to what is left: 2300 ms gives 1000,
        // 1000 and 300. The time left is worked out anew in each round, so small overruns don't
        // add up.
        int64_t ms = 1000;
        if (deadline != 0) {
            const int64_t left = (deadline - NowMicroseconds()) / 1000;
            if (left <= 0)
                break;
            ms = std::min<int64_t>(ms, left);
        }
        const RateWindow window = meter.Measure(static_cast<DWORD>(ms));
        if (second == 1)
            Print("frame rate from " + meter.SourceText());
        totals.Add(window);
        // A window shorter than half a second counts in the totals but gets no line, like the 300
        // ms tail in the example above.
        if (window.milliseconds >= 500)
            Print(WindowText(second, window, meter.Source()));
        if (meter.End() != WaitEnd::Done || session.CameraRemoved())
            break;
    }
    Print(SummaryText(totals, meter));
    // A meter still at Done here means that the deadline passed or the camera was removed.
    // RunStreamFor checks for removal next, so TimedOut isn't shown to the user in that case.
    return meter.End() != WaitEnd::Done ? meter.End() : WaitEnd::TimedOut;
}

// Runs the stream of the open camera for seconds (0: until an end) with the rate lines or
// without; the camera's removal is a Failure.
WaitEnd RunStreamFor(Session &session, int seconds, bool rates)
{
    const int64_t deadline = seconds == 0 ? 0 : NowMicroseconds() + int64_t{seconds} * 1000000;
    WaitEnd end;
    // Without rates the wait is for the removal alone, so Done from PumpUntil means that the
    // camera went and leads to the throw below.
    if (rates)
        end = PrintFrameRates(session, deadline);
    else
        end = session.PumpUntil([&] { return session.CameraRemoved(); },
                                seconds == 0 ? INFINITE : static_cast<DWORD>(seconds) * 1000);
    // Throwing here skips the StopPreview call in RunPreview and RunStream, which is meant for a
    // camera that is still open.
    if (session.CameraRemoved())
        throw Failure("the camera was removed while it streamed");
    return end;
}

} // namespace

void PrintRateHelp()
{
    Print("  The frame rate: the renderer's average where it gives one (frames and drops are not");
    Print("  counted then), otherwise the still branch's: stills asked at the still pin's nominal");
    Print("  rate, counting those that arrive and those that had not by the next (dropped). The");
    Print("  first line says which.");
}

int RunPreview(const Invocation &invocation)
{
    const int seconds = SecondsOption(invocation, 5, 0);
    const std::optional<ImageProperty> format = FormatOption(invocation);
    Session session(invocation.camera, CameraNeed::Required, true);
    if (format)
        SelectFormat(false, *format);
    // The format is chosen before the preview starts and read back afterwards, so the line printed
    // below shows what the pin reports while it runs.
    Check("StartPreview", [] { return Uvccam().StartPreview(); });
    Print(seconds == 0
              ? "previewing " + session.Opened().name + " until Ctrl+C or the window is closed"
              : Format("previewing %s for %d s (Ctrl+C or closing the window ends it)",
                       session.Opened().name.c_str(), seconds));
    if (format)
        Print("video pin: current " + FormatText(CurrentFormat(false)));
    const WaitEnd end = RunStreamFor(session, seconds, invocation.Has("--fps"));
    Check("StopPreview", [] { return Uvccam().StopPreview(); });
    Print(std::string("preview stopped: ") + EndText(end));
    return 0;
}

int RunStream(const Invocation &invocation)
{
    const int seconds = SecondsOption(invocation, 10, 1);
    const std::optional<ImageProperty> format = FormatOption(invocation);
    Session session(invocation.camera, CameraNeed::Required, false);
    if (format)
        SelectFormat(false, *format);
    Check("StartPreview", [] { return Uvccam().StartPreview(); });
    Print(Format("streaming %s for %d s (Ctrl+C ends it); video pin: %s",
                 session.Opened().name.c_str(), seconds,
                 FormatText(CurrentFormat(false)).c_str()));
    const WaitEnd end = RunStreamFor(session, seconds, true);
    Check("StopPreview", [] { return Uvccam().StopPreview(); });
    Print(std::string("stream stopped: ") + EndText(end));
    return 0;
}

int RunWatch(const Invocation &invocation)
{
    const int seconds = SecondsOption(invocation, 0, 1);
    int seen = 0;
    int count = 0;
    if (const std::vector<std::string> *values = invocation.Option("--count"))
        count = static_cast<int>(IntegerArgument((*values)[0], "--count", 1, 86400));
    // IfAttached lets the watch begin with no camera, so the first line asks HasCamera() before it
    // uses Opened().
    Session session(invocation.camera, CameraNeed::IfAttached, false);
    const bool json = invocation.json;
    if (json)
        PrintJsonLine({{"event", "watching"},
                       {"camera", session.HasCamera() ? CameraJson(session.Opened()) : Json()}});
    else
        Print(session.HasCamera()
                  ? Format("watching, with camera [%u] %s open; Ctrl+C ends the watch",
                           static_cast<unsigned>(session.Opened().index),
                           session.Opened().name.c_str())
                  : std::string("watching, with no camera attached; Ctrl+C ends the watch"));
    // Ends the output in one place, with seen read at the time of the call. JSON keeps the reason
    // "count", while the text form leaves it out and gives the number of events alone.
    auto ended = [&](const char *why) {
        if (json)
            PrintJsonLine({{"event", "ended"}, {"reason", why}, {"events", seen}});
        else if (std::string(why) == "count")
            Print(Format("watch ended: %d event(s)", seen));
        else
            Print(Format("watch ended: %s, %d event(s)", why, seen));
    };
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    for (;;) {
        DWORD wait = INFINITE;
        if (seconds > 0) {
            const ULONGLONG now = GetTickCount64();
            // The wait shrinks as time passes, so arriving statuses don't prolong the watch. The
            // test against the deadline keeps the unsigned subtraction from wrapping to a huge
            // wait.
            wait = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        }
        const WaitEnd end = session.PumpUntil([&] { return session.HasStatuses(); }, wait);
        // Statuses are taken before the end is examined, so those present when the wait timed out
        // or was interrupted are still printed.
        for (const int32_t status : session.TakeStatuses()) {
            SYSTEMTIME now;
            GetLocalTime(&now);
            const std::string time = Format("%02u:%02u:%02u", now.wHour, now.wMinute, now.wSecond);
            if (json)
                PrintJsonLine({{"event", "status"},
                               {"time", time},
                               {"status", status},
                               {"name", StatusName(status)},
                               {"text", StatusText(status, session)}});
            else
                Print(Format("%s status %d: %s", time.c_str(), static_cast<int>(status),
                             StatusText(status, session).c_str()));
            ++seen;
        }
        // A batch is printed whole, so seen can pass count: with count 2 and three statuses at
        // once, three lines appear. This test comes before the one for the end, so a reached count
        // wins over a timeout.
        if (count > 0 && seen >= count) {
            ended("count");
            return 0;
        }
        if (end != WaitEnd::Done) {
            ended(EndText(end));
            return 0;
        }
    }
}

int RunDemo(const Invocation &invocation)
{
    const std::string &folder = invocation.arguments[0];
    // The folder is checked before the camera is opened, so a bad path fails without touching the
    // device.
    const DWORD attributes = GetFileAttributesW(Wide(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw Failure(Format("no folder '%s' to write the demo's files to", folder.c_str()));
    RunList(invocation);
    {
    // The enclosing block destroys the session before "closed" is printed.
    Session session(invocation.camera, CameraNeed::Required, true);
    Print("opened " + session.Opened().name);
    PrintCameraInfo(session);
    PrintPinFormats(false);
    PrintPinFormats(true);
    Check("StartPreview", [&] { return Uvccam().StartPreview(); });
    Print("previewing");
    // The condition is never true, so this pumps for the full 1.5 s unless the wait ends in
    // another way. The result is dropped, and the demo goes on in either case.
    session.PumpUntil([] { return false; }, 1500);
    WriteMarker(folder + "\\preview.ready");
    const std::vector<unsigned char> still = AwaitStill(session, 5);
    WriteStill(still, CurrentFormat(true), folder + "\\still.jpg", "still");
    session.PumpUntil([] { return false; }, 2000);
    Check("StopPreview", [&] { return Uvccam().StopPreview(); });
    }
    Print("closed");
    return 0;
}

} // namespace cli
