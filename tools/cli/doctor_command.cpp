// doctor: one report of the machine, the library and the camera, for a bug report. Each check is
// one line with a verdict (ok, warning, fail); a check that fails does not stop the others.
#include <algorithm>
#include <array>
#include <cmath>

#include "clock.h"
#include "commands.h"
#include "console.h"
#include "errors.h"
#include "files.h"
#include "formats.h"
#include "frame_rate.h"
#include "json_output.h"
#include "library.h"
#include "library_log.h"
#include "session.h"
#include "standard_controls.h"
#include "text.h"
#include "vendor_controls.h"
#include "version_info.h"

namespace cli {

namespace {

// The values also index the counters in Finish, so they must stay 0, 1 and 2, in this order.
enum class Verdict { Ok, Warning, Fail };

// Fail leaves the switch and shares the last return, which gives the function a result on every
// path.
const char *VerdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Ok:
        return "ok";
    case Verdict::Warning:
        return "warning";
    case Verdict::Fail:
        break;
    }
    return "fail";
}

// The outcome of one check in both its forms: text for the printed line and the text report, data
// for the "data" member of the JSON report.
struct CheckLine {
    std::string name;
    Verdict verdict;
    std::string text;
    Json data;
};

// "MJPG 1280 x 720 30 fps": a format as a check's name.
std::string FormatNameText(const ImageProperty &format)
{
    return Format("%s %d fps", FormatSizeText(format).c_str(), static_cast<int>(format.frameRate));
}

// "129", "1 0 0 0": what a vendor setter takes.
std::string SettingText(const int64_t *values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += Format("%s%lld", i == 0 ? "" : " ", static_cast<long long>(values[i]));
    return text;
}

// An open camera is slow beyond this; a rate of the video below this share of its nominal one is
// low.
constexpr int64_t kSlowOpenMs = 3000;
// At 30 fps nominal the limit is 24: a measured 23.5 is low, 24.5 is not.
constexpr double kLowRateShare = 0.8;
// The first frame gets far longer than the rate window below, since a stream may need time to
// settle after a change of format.
constexpr DWORD kFirstFrameMs = 5000;
constexpr DWORD kRateWindowMs = 1000;
constexpr int kStillSeconds = 5;

// Collects the checks of one run in lines_. Start, Run and Finish are called once each and in this
// order: Start sets the time that the report's head shows, Run adds the lines, and Finish counts
// them, writes the report and throws if a check failed. Failures during Run become lines instead
// of leaving it.
class Doctor {
public:
    // With --json alone stdout must hold nothing but the document, so nothing is printed live.
    // With --json and --report the document goes to the file, and stdout is free for the checks
    // again.
    Doctor(const Invocation &invocation)
        : invocation_(invocation), live_(!invocation.json || invocation.Has("--report"))
    {
    }

    void Run()
    {
        // Each stage depends on the one before: without the library no camera can be listed, and
        // without a camera there is nothing to open.
        if (Versions()) {
            const std::vector<Camera> cameras = Cameras();
            if (!cameras.empty())
                CameraChecks();
        }
        // Last, and reached even when the library did not load, so that it judges the log of
        // everything before it. The session is local to CameraChecks, so by now the camera has
        // been closed and the log of that is included.
        LogCheck();
    }

    // The summary, and the report where it goes; Failure when a check failed.
    void Finish()
    {
        int counts[3] = {};
        // The verdict is the index: two ok lines and one failure give 2, 0, 1.
        for (const CheckLine &line : lines_)
            ++counts[static_cast<int>(line.verdict)];
        const std::string summary =
            Format("summary: %d ok, %d warning(s), %d failed", counts[0], counts[1], counts[2]);
        if (live_)
            Print(summary);
        // Fetched here and not taken from LogCheck, which keeps only its counts; the report needs
        // the lines themselves.
        const std::vector<LogLine> log = LogLinesSince(0);
        std::string report;
        Json document;
        if (invocation_.json) {
            Json checks = Json::array();
            for (const CheckLine &line : lines_)
                checks.push_back({{"name", line.name},
                                  {"verdict", VerdictName(line.verdict)},
                                  {"text", line.text},
                                  {"data", line.data}});
            Json logLines = Json::array();
            for (const LogLine &line : log)
                logLines.push_back(line.stamp + " " + line.text);
            document = {
                {"report", "uvccam doctor"},
                {"started", started_},
                {"checks", checks},
                {"summary", {{"ok", counts[0]}, {"warning", counts[1]}, {"fail", counts[2]}}},
                {"log", logLines}};
            // The JSON text is used for a file only. Without --report the document itself is
            // printed further down.
            report = JsonText(document) + "\n";
        } else {
            report = "uvccam doctor report, started " + started_ + "\r\n";
            for (const CheckLine &line : lines_)
                report += LineText(line) + "\r\n";
            report += summary + "\r\n";
            report += Format("library log (%u lines):\r\n", static_cast<unsigned>(log.size()));
            for (const LogLine &line : log)
                report += line.stamp + " " + line.text + "\r\n";
        }
        // With a report file the library log goes there and not to stdout, where the checks have
        // already appeared live.
        if (const std::vector<std::string> *file = invocation_.Option("--report")) {
            ReplaceFileText((*file)[0], report);
            Print("report written to " + (*file)[0]);
        } else if (invocation_.json) {
            PrintJson(document);
        } else {
            // The checks and the summary were printed as they were made, so only the log is left
            // to show.
            Print(Format("library log (%u lines):", static_cast<unsigned>(log.size())));
            for (const LogLine &line : log)
                Print(line.stamp + " " + line.text);
        }
        // Comes after the report is out, so a failing run still leaves a full one. Warnings alone
        // do not make the command fail.
        if (counts[2] > 0)
            throw Failure(Format("doctor: %d check(s) failed (see above)", counts[2]));
    }

    void Start()
    {
        SYSTEMTIME now;
        GetLocalTime(&now);
        started_ = Format("%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay,
                          now.wHour, now.wMinute, now.wSecond);
        if (live_)
            Print("uvccam doctor, started " + started_);
    }

private:
    static std::string LineText(const CheckLine &line)
    {
        // The verdict is padded to eight columns, one more than "warning" needs, so the names line
        // up.
        return Format("%-8s %s: %s", VerdictName(line.verdict), line.name.c_str(),
                      line.text.c_str());
    }

    // The one way into lines_: it records the check and, in a live run, prints it at once, so the
    // lines of a long run show its progress.
    void Add(const std::string &name, Verdict verdict, const std::string &text,
             Json data = Json::object())
    {
        lines_.push_back({name, verdict, text, std::move(data)});
        if (live_)
            Print(LineText(lines_.back()));
    }

    // Runs one check; a Failure in it is that check's failing line.
    template <typename Body> void Try(const std::string &name, Body body)
    {
        // Only a Failure is caught; any other exception ends the run. Lines the body added before
        // it threw remain, and the failing line follows them.
        try {
            body();
        } catch (const Failure &failure) {
            Add(name, Verdict::Fail, failure.what());
        }
    }

    // False when the DLL does not load: then nothing else can be checked.
    bool Versions()
    {
        const std::string tool = FileVersion(ToolPath());
        const std::string header =
            Format("%d.%d.%d", UVCCAM_VERSION_MAJOR, UVCCAM_VERSION_MINOR, UVCCAM_VERSION_PATCH);
        Add("tool", tool.empty() ? Verdict::Warning : Verdict::Ok,
            Format("uvccam.exe %s %s (%s)", tool.empty() ? "without a version" : tool.c_str(),
                   ToolFlavour(), Utf8(ToolPath()).c_str()),
            {{"version", tool}, {"flavour", ToolFlavour()}, {"path", Utf8(ToolPath())}});
        // Version, flavour and path are read before the load is tried, so the failing line can
        // carry them as its data too.
        const std::string dll = DllVersion();
        const std::string flavour = DllFlavour();
        const std::string path = Utf8(UvccamPath());
        const Json data = {{"version", dll}, {"flavour", flavour}, {"path", path}};
        std::string loadError;
        try {
            LoadUvccam();
        } catch (const Failure &failure) {
            loadError = failure.what();
        }
        // Both texts must be equal. A difference is only a warning, because the library did load
        // and the remaining checks can still tell something.
        const bool matches = dll == header && flavour == ToolFlavour();
        if (!loadError.empty())
            Add("library", Verdict::Fail, loadError, data);
        else
            Add("library", matches ? Verdict::Ok : Verdict::Warning,
                Format("uvccam.dll %s %s (%s)%s", dll.empty() ? "without a version" : dll.c_str(),
                       flavour.c_str(), path.c_str(),
                       matches ? "" : ": not the version and flavour the tool was built for"),
                data);
        Add("header", Verdict::Ok,
            Format("uvccam.h %s, built into the %s tool", header.c_str(), ToolFlavour()),
            {{"version", header}, {"flavour", ToolFlavour()}});
        Add("windows", Verdict::Ok, WindowsVersion(), {{"version", WindowsVersion()}});
        return loadError.empty();
    }

    // An empty result stops the camera checks in Run. It stands for a failed listing as well as
    // for no camera, and in both cases the failing line has been added here.
    std::vector<Camera> Cameras()
    {
        std::vector<Camera> cameras;
        try {
            cameras = ListCameras();
        } catch (const Failure &failure) {
            Add("cameras", Verdict::Fail, failure.what());
            return cameras;
        }
        Add("cameras", cameras.empty() ? Verdict::Fail : Verdict::Ok,
            cameras.empty() ? std::string("no camera of the model attached")
                            : Format("%u attached", static_cast<unsigned>(cameras.size())),
            {{"count", cameras.size()}});
        for (const Camera &camera : cameras)
            Add(Format("camera [%u]", static_cast<unsigned>(camera.index)), Verdict::Ok,
                camera.name + ", " + camera.path, CameraJson(camera));
        return cameras;
    }

    void CameraChecks()
    {
        // The optional lets the session be constructed inside the try and live on after it. It is
        // closed when this method returns, on each path that opened it.
        std::optional<Session> session;
        try {
            session.emplace(invocation_.camera, CameraNeed::Required, false);
        } catch (const Failure &failure) {
            // Without an open camera the format and control checks are skipped, and the "in use"
            // line that follows says whether another application is the reason.
            Add("open", Verdict::Fail, failure.what());
            InUse(failure.inUse, "it could not be opened");
            return;
        }
        const int64_t openMs = session->OpenMilliseconds();
        Add("open", openMs > kSlowOpenMs ? Verdict::Warning : Verdict::Ok,
            Format("[%u] %s in %lld ms%s", static_cast<unsigned>(session->Opened().index),
                   session->Opened().name.c_str(), static_cast<long long>(openMs),
                   openMs > kSlowOpenMs ? " (slow)" : ""),
            {{"camera", CameraJson(session->Opened())}, {"milliseconds", openMs}});
        Identity(*session);
        try {
            // The stream runs through all the format checks, since each of them waits for frames
            // or a still.
            Check("StartPreview", [] { return Uvccam().StartPreview(); });
        } catch (const Failure &failure) {
            Add("stream", Verdict::Fail, failure.what());
            InUse(failure.inUse, "its stream would not run");
            // The controls need the open camera but no running stream, so they are still checked
            // when the stream cannot start.
            Controls(session->VendorChannel());
            return;
        }
        // Said only now, after both the opening and the stream have worked, as either can fail
        // because of another application.
        InUse(false, "");
        // Starts empty and is passed from format to format, so a source found for one is handed to
        // the meter of the next.
        std::optional<RateSource> source;
        for (const ImageProperty &format : Formats(false))
            CaptureFormat(*session, format, source);
        for (const ImageProperty &format : Formats(true))
            StillFormat(*session, format);
        // Stopped before the controls are checked. A failure to stop becomes a line, and the
        // controls are checked all the same.
        Try("stream", [] { Check("StopPreview", [] { return Uvccam().StopPreview(); }); });
        Controls(session->VendorChannel());
    }

    // Three answers: in use when the library said so, not in use when the failed text is empty,
    // and otherwise not known. The last is a warning with null in the data, because some other
    // failure neither proves nor excludes another application.
    void InUse(bool inUse, const std::string &failed)
    {
        if (inUse)
            Add("in use", Verdict::Fail,
                "in use by another application: close it there, then run the doctor again",
                {{"in_use", true}});
        else if (failed.empty())
            Add("in use", Verdict::Ok,
                "not in use by another application (the camera opened and streamed)",
                {{"in_use", false}});
        else
            Add("in use", Verdict::Warning,
                "not known: " + failed + ", and the library named no use by another application",
                {{"in_use", nullptr}});
    }

    void Identity(Session &session)
    {
        if (!session.VendorChannel()) {
            Add("vendor channel", Verdict::Warning,
                "not available: the camera is open without its extension unit; vendor controls, "
                "firmware version and unique id cannot be read",
                {{"open", false}});
            return;
        }
        Add("vendor channel", Verdict::Ok, "open", {{"open", true}});
        // One call reads both texts before either line is added, so a failure of either read gives
        // a single failing line under "firmware" and no "unique id" line.
        Try("firmware", [&] {
            const CameraIdentity identity = ReadIdentity(session);
            Add("firmware", Verdict::Ok, identity.firmware, {{"version", identity.firmware}});
            Add("unique id", Verdict::Ok, identity.uniqueId, {{"unique_id", identity.uniqueId}});
        });
    }

    // A camera without a still pin (a model of this camera without still capture) is told, not
    // failed.
    std::vector<ImageProperty> Formats(bool still)
    {
        // A failure is reported here and gives an empty list, so the caller's loop simply makes no
        // checks for that pin.
        try {
            return PinFormats(still);
        } catch (const Failure &failure) {
            Add(still ? "still formats" : "capture formats",
                still ? Verdict::Warning : Verdict::Fail, failure.what());
            return {};
        }
    }

    // The format in force: how long its selection took, its first frame, its frame rate against
    // its nominal one.
    void CaptureFormat(Session &session, const ImageProperty &format,
                       std::optional<RateSource> &source)
    {
        const std::string name = "capture " + FormatNameText(format);
        // A format that cannot be selected or measured fails under its own name, and the loop goes
        // on to the next one.
        Try(name, [&] {
            const int64_t start = NowMicroseconds();
            SelectFormat(false, format);
            const int64_t setMs = MillisecondsSince(start);
            // Created after the selection, so that it starts on the stream in its new format. The
            // first frame's wait is therefore not part of the selection time.
            FrameRateMeter meter(session, source);
            const std::optional<int64_t> first = meter.AwaitFirstFrame(kFirstFrameMs);
            // Built before the outcome is known, so all three outcomes below report the same basic
            // fields. No first frame is null, as 0 would read as an instant one.
            Json data = {{"format", FormatJson(format)},
                         {"set_milliseconds", setMs},
                         {"first_frame_milliseconds", first ? Json(*first) : Json(nullptr)}};
            if (!first) {
                Add(name, Verdict::Fail,
                    Format("set in %lld ms; no frame within %u s", static_cast<long long>(setMs),
                           static_cast<unsigned>(kFirstFrameMs / 1000)),
                    data);
                return;
            }
            const RateWindow window = meter.Measure(kRateWindowMs);
            // Stored before the check for None, so the next format's meter also learns when no
            // source was found.
            source = meter.Source();
            data["rate_source"] = meter.SourceName();
            // Only a warning: the first frame has arrived, so the format works and just its rate
            // is unknown.
            if (meter.Source() == RateSource::None) {
                Add(name, Verdict::Warning,
                    Format("set in %lld ms, first frame after %lld ms; frame rate not measured: %s",
                           static_cast<long long>(setMs), static_cast<long long>(*first),
                           meter.SourceText().c_str()),
                    data);
                return;
            }
            const int nominal = meter.NominalFps();
            // Only a source that sees the video stream judges its rate. The still branch shows
            // that the graph delivers (the first frame did), and how fast the camera answers
            // stills asked for, which is not the video's rate: it is shown, not judged.
            const bool judged = meter.Source() == RateSource::Renderer;
            const bool low = judged && window.fps < kLowRateShare * nominal;
            // Rounded to one decimal to agree with the printed text: 14.84 becomes 148.4, then
            // 148, then 14.8. The verdict above uses the unrounded rate.
            data["fps"] = std::round(window.fps * 10) / 10;
            data["nominal_fps"] = nominal;
            data["rate_judged"] = judged;
            // A negative count means that the source cannot tell, and it becomes null so that it
            // is not mistaken for a real number; 0 stays 0.
            data["frames"] = window.frames >= 0 ? Json(window.frames) : Json(nullptr);
            data["dropped"] = window.dropped >= 0 ? Json(window.dropped) : Json(nullptr);
            Add(name, low ? Verdict::Warning : Verdict::Ok,
                Format("set in %lld ms, first frame after %lld ms, %.1f fps against %d nominal "
                       "(%s%s)%s",
                       static_cast<long long>(setMs), static_cast<long long>(*first), window.fps,
                       nominal, meter.SourceName(), judged ? "" : ", not judged",
                       low ? ": low" : ""),
                data);
        });
    }

    void StillFormat(Session &session, const ImageProperty &format)
    {
        const std::string name = "still " + FormatNameText(format);
        Try(name, [&] {
            SelectFormat(true, format);
            // The clock starts after the selection, so the time is that of the still alone.
            const int64_t start = NowMicroseconds();
            // Throws when no still comes in time, which Try turns into this format's failing line.
            const std::vector<unsigned char> still = AwaitStill(session, kStillSeconds);
            const int64_t ms = MillisecondsSince(start);
            const std::string kind = FormatName(format);
            const bool packed = kind == "YUY2" || kind == "UYVY";
            // Packed YUV has a fixed size of two bytes per pixel, so 640 x 480 must give exactly
            // 614400 bytes. MJPG varies in size, so it is judged by its first two bytes, FF D8,
            // which open every JPEG picture. For other formats a still that is not empty has to
            // do. The cast comes first so that the product is computed as size_t.
            const bool whole =
                packed ? still.size() == static_cast<size_t>(format.width) * format.height * 2
                : kind == "MJPG" ? still.size() > 4 && still[0] == 0xFF && still[1] == 0xD8
                                 : !still.empty();
            Add(name, whole ? Verdict::Ok : Verdict::Fail,
                Format("%u bytes after %lld ms%s", static_cast<unsigned>(still.size()),
                       static_cast<long long>(ms),
                       whole    ? ""
                       : packed ? ": not the size of such a picture"
                                : ": no JPEG picture"),
                {{"format", FormatJson(format)}, {"bytes", still.size()}, {"milliseconds", ms}});
        });
    }

    // Reads what a probe wrote; when that fails, the control is restored before the failure is
    // reported, so that the doctor never leaves its probe in the camera.
    template <typename Read, typename Restore>
    static auto AfterWrite(Read read, Restore restore) -> decltype(read())
    {
        try {
            return read();
        } catch (const Failure &) {
            // A failure to restore is dropped here, so that the one reported is the failed read
            // that came first.
            try {
                restore();
            } catch (const Failure &) {
            }
            // Throws the failure of the read again, not that of the restore, whose handler has
            // already ended.
            throw;
        }
    }

    // The vendor controls only with the vendor channel: its own line says when it is missing.
    void Controls(bool vendorChannel)
    {
        // Without --write the controls are only read; the probes that change the camera run on
        // request alone.
        const bool write = invocation_.Has("--write");
        for (const StandardControl &control : StandardControls())
            Try(std::string("control ") + control.name, [&] { Standard(control, write); });
        // Controls without a getter are passed over: with nothing to read there is neither a value
        // to show nor one to restore.
        for (const VendorControl &control : VendorControls())
            if (vendorChannel && control.get != nullptr)
                Try(std::string("vendor control ") + control.name, [&] { Vendor(control, write); });
    }

    void Standard(const StandardControl &control, bool write)
    {
        const std::string name = std::string("control ") + control.name;
        const StandardReading reading = ReadStandard(control);
        if (!reading.supported) {
            // A camera may lack a control, so this counts as ok and not as a warning.
            Add(name, Verdict::Ok, "not supported by this camera", StandardJson(reading));
            return;
        }
        // Cuts off the control's name and the two characters after it, since the check's own name
        // already says which control it is. This relies on StandardLine beginning that way, and
        // must change along with it.
        std::string text = StandardLine(reading).substr(std::string(control.name).size() + 2);
        if (!write) {
            Add(name, Verdict::Ok, text, StandardJson(reading));
            return;
        }
        const CameraControlInfo &info = reading.info;
        // A step of 0 or less would make the probe equal to the current value or move it the wrong
        // way, so it counts as 1.
        const int32_t step = info.step > 0 ? info.step : 1;
        int32_t probe = info.currentValue;
        // One step up, or one down where up would pass the maximum. With a maximum of 255 and a
        // step of 1, 254 is probed with 255 and 255 with 254. The test subtracts from the maximum,
        // so current + step is computed only when it fits. Without a known range the probe stays
        // the current value, and the check only shows that a write is accepted.
        if (reading.RangeKnown())
            probe = info.currentValue <= info.maximum - step ? info.currentValue + step
                                                             : info.currentValue - step;
        // The value first, then the mode: in auto mode the camera chooses the value itself.
        auto restore = [&] {
            WriteStandard(control, info.currentValue, false);
            if (info.autoEnabled)
                WriteStandard(control, info.currentValue, true);
        };
        // Written in manual mode even if auto was on; in auto mode the camera could replace the
        // probe before it is read back.
        WriteStandard(control, probe, false);
        // The value is kept and judged only after the restore, so a wrong one does not stop the
        // control from being put back.
        const int32_t wrote =
            AfterWrite([&] { return ReadStandard(control).info.currentValue; }, restore);
        restore();
        const StandardReading restored = ReadStandard(control);
        // Three things must hold: the probe was read back, the old value is in place again, and so
        // is the old mode. A control in auto mode whose value moves on after the restore does not
        // meet the second.
        const bool ok = wrote == probe && restored.info.currentValue == info.currentValue &&
                        restored.info.autoEnabled == info.autoEnabled;
        Add(name, ok ? Verdict::Ok : Verdict::Fail,
            Format("%s; wrote %d, read back %d, restored %d%s", text.c_str(),
                   static_cast<int>(probe), static_cast<int>(wrote),
                   static_cast<int>(restored.info.currentValue),
                   ok ? "" : ": the camera did not keep what was written"),
            StandardJson(restored));
    }

    void Vendor(const VendorControl &control, bool write)
    {
        const std::string name = std::string("vendor control ") + control.name;
        const VendorReading reading = ReadVendor(control);
        const std::string text = VendorValuesText(reading);
        // A control that can be read but not set is only shown, even with --write.
        if (!write || !control.Setting()) {
            Add(name, Verdict::Ok, text, VendorJson(reading));
            return;
        }
        // Starts as a copy of all the values, so whatever the setter takes beyond the first is
        // written back as it was. A control without a range is written entirely unchanged, since
        // nothing tells which other values it would accept.
        std::array<int64_t, 5> probe = reading.values;
        if (control.Ranged()) {
            const ValueLimits limits = reading.Limits();
            const int64_t step = limits.step > 0 ? limits.step : 1;
            // The same choice as for a standard control, made on the first value alone: 10 with a
            // maximum of 10 and a step of 2 is probed with 8.
            probe[0] = reading.values[0] <= limits.maximum - step ? reading.values[0] + step
                                                                  : reading.values[0] - step;
        }
        // Writes the values of the first reading, which nothing changes in between; the probe is a
        // separate copy.
        auto restore = [&] { WriteVendor(control, reading.values.data()); };
        WriteVendor(control, probe.data());
        const VendorReading wrote = AfterWrite([&] { return ReadVendor(control); }, restore);
        restore();
        const VendorReading restored = ReadVendor(control);
        bool ok = true;
        // Compares only the values the setter takes. The others, such as a range, were not written
        // and say nothing about whether the write was kept.
        for (int i = 0; i < control.setValues; ++i)
            ok = ok && wrote.values[i] == probe[i] && restored.values[i] == reading.values[i];
        Add(name, ok ? Verdict::Ok : Verdict::Fail,
            Format("%s; wrote %s, read back %s, restored %s%s", text.c_str(),
                   SettingText(probe.data(), control.setValues).c_str(),
                   SettingText(wrote.values.data(), control.setValues).c_str(),
                   SettingText(restored.values.data(), control.setValues).c_str(),
                   ok ? "" : ": the camera did not keep what was written"),
            VendorJson(restored));
    }

    void LogCheck()
    {
        uint64_t lost = 0;
        // The log kept in memory may have dropped its oldest lines; lost receives how many, so
        // that a short log is not taken for a complete one.
        const std::vector<LogLine> log = LogLinesSince(0, 0, &lost);
        // Counts lines, not occurrences: a line that contains the word twice adds one. The match
        // is case-sensitive.
        const auto exceptions = std::count_if(log.begin(), log.end(), [](const LogLine &line) {
            return line.text.find("Exception") != std::string::npos;
        });
        // Lost lines alone are enough for a warning, as an exception may have stood among them.
        const bool clean = exceptions == 0 && lost == 0;
        std::string text = Format("%u lines", static_cast<unsigned>(log.size()));
        if (exceptions > 0)
            text += Format(", %u of them exceptions the library caught",
                           static_cast<unsigned>(exceptions));
        if (lost > 0)
            text += Format("; the first %llu lines are no longer kept (--log FILE keeps all)",
                           static_cast<unsigned long long>(lost));
        Add("library log", clean ? Verdict::Ok : Verdict::Warning, text,
            {{"lines", log.size()}, {"exceptions", exceptions}, {"lost", lost}});
    }

    // A reference, not a copy: the invocation must outlive the Doctor, as it does in RunDoctor.
    const Invocation &invocation_;
    bool live_; // the checks go to stdout as they are made (not with --json alone)
    std::string started_;
    // In the order the checks were made, which is also their order in the report. Lines are added
    // but never changed or removed.
    std::vector<CheckLine> lines_;
};

} // namespace

int RunDoctor(const Invocation &invocation)
{
    Doctor doctor(invocation);
    doctor.Start();
    doctor.Run();
    doctor.Finish();
    // Reached only when no check failed, since Finish throws otherwise; a run with warnings also
    // ends here.
    return 0;
}

} // namespace cli
