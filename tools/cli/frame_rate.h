// The frame rate of the running stream, as the tool can measure it now. The library counts no
// frames of its own yet: the tool reads the renderer's average (GetAverageFrameRate), and where the
// renderer gives none (Wine's renderer has no IQualProp), it asks the still pin for stills at that
// pin's nominal rate and counts those that arrive in time: the still branch. Every output says
// which of the two it is. This is the one place that measures; the commands only print.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "session.h"
#include "uvccam.h"

namespace cli {

enum class RateSource {
    Renderer,    // the renderer's average: a rate, no frame or drop counts
    StillBranch, // stills asked at the still pin's nominal rate: counts of its own
    None,        // neither: the renderer gives no rate and the camera has no still capture
};

struct RateWindow {
    int64_t milliseconds = 0;
    double fps = 0;
    int64_t frames = -1;  // -1: the source counts none
    int64_t dropped = -1; // still branch: the stills asked for that had not arrived by the next
};

class FrameRateMeter {
public:
    // known: the source a meter of the same session settled on before (a format change keeps
    // the renderer, and the still pin's rate is read again).
    explicit FrameRateMeter(Session &session, std::optional<RateSource> known = std::nullopt);

    // Waits for the first frame of a stream that has just started, or just changed format: the
    // milliseconds until it showed, or none within timeoutMs.
    std::optional<int64_t> AwaitFirstFrame(DWORD timeoutMs);
    // Measures the next ms milliseconds (fewer when the wait ends early: End() says why). The
    // first measure of a meter without a known source settles it: the renderer's rate takes some
    // frames to show, so measure at least a second first.
    RateWindow Measure(DWORD ms);

    RateSource Source() const { return source_; }
    // What the rate is measured against: the video pin's format for the renderer, the still pin's
    // for the still branch.
    int NominalFps() const;
    // "the renderer's average (it counts no frames or drops)", ...
    std::string SourceText() const;
    // "renderer", "still branch", "none"
    const char *SourceName() const;
    WaitEnd End() const { return end_; }

private:
    bool RendererAnswers() const;
    bool AskStill();
    // Pumps until a still waits or the deadline (NowMicroseconds) passes; false when the wait
    // ended for another reason (End() says which).
    bool WaitUntil(int64_t deadline);
    int64_t CollectStills();

    Session &session_;
    RateSource source_ = RateSource::None;
    bool settled_ = false;
    ImageProperty video_ = {};
    ImageProperty still_ = {};
    bool hasStill_ = false;
    bool outstanding_ = false; // a still asked for has not arrived yet
    int64_t askedAt_ = 0;
    int64_t nextSlot_ = 0;
    WaitEnd end_ = WaitEnd::Done;
};

// The totals of several windows, for a summary.
struct RateTotals {
    int64_t milliseconds = 0;
    int64_t frames = 0;
    int64_t dropped = 0;
    double lastFps = 0;

    void Add(const RateWindow &window);
    // Average over the whole run: from the counts when the source counts, else the last rate.
    double Fps(RateSource source) const;
};

// "1 s: 15.0 fps, 15 frames, 0 dropped"
std::string WindowText(int second, const RateWindow &window, RateSource source);
// "summary: 10 s, 150 frames, 0 dropped, 15.0 fps against 15 nominal (still branch)"
std::string SummaryText(const RateTotals &totals, const FrameRateMeter &meter);

} // namespace cli
