/*
 * Measures the rate of a running stream, either from the renderer's average or by asking for
 * stills at a steady pace and counting arrivals. AwaitFirstFrame and Measure both pump the session
 * through WaitUntil and share the record of the one still that may be outstanding. Unless the
 * constructor was given a source, the first Measure settles it, and later windows keep to it.
 * RateTotals adds the windows up, and the text functions print only what the source can count.
 */
#include "frame_rate.h"

#include "clock.h"
#include "formats.h"
#include "library.h"
#include "text.h"

namespace cli {

namespace {

constexpr int64_t kPollUs = 50 * 1000;
// A still that has not come within this is given up, and another one asked for.
constexpr int64_t kStillGiveUpUs = 1000 * 1000;

} // namespace

FrameRateMeter::FrameRateMeter(Session &session, std::optional<RateSource> known)
    : session_(session)
{
    // A missing video format ends in a Failure, whereas a still pin that gives no format only
    // clears hasStill_.
    video_ = CurrentFormat(false);
    hasStill_ = Uvccam().GetCurrentImageProperty(1, &still_) == UVCCAM_OK;
    if (known) {
        source_ = *known;
        settled_ = true;
    }
}

bool FrameRateMeter::RendererAnswers() const
{
    return Uvccam().GetAverageFrameRate() > 0.0;
}

bool FrameRateMeter::AskStill()
{
    // Drops stills already waiting, so that an old one is not taken for the answer to this
    // request.
    session_.TakeStills();
    if (Uvccam().CaptureStillFrame() != UVCCAM_OK)
        return false;
    outstanding_ = true;
    askedAt_ = NowMicroseconds();
    return true;
}

bool FrameRateMeter::WaitUntil(int64_t deadline)
{
    const int64_t now = NowMicroseconds();
    // Rounds up to whole milliseconds: 1500 us left waits 2 ms. Rounding down would wait 0 ms for
    // the last fraction and spin until the deadline.
    const DWORD wait = deadline > now ? static_cast<DWORD>((deadline - now + 999) / 1000) : 0;
    const WaitEnd end = session_.PumpUntil(
        [&] { return session_.StillsWaiting() > 0 || session_.CameraRemoved(); }, wait);
    if (session_.CameraRemoved() || end == WaitEnd::Interrupted || end == WaitEnd::WindowClosed) {
        // A removed camera is reported as WaitEnd::Done, so the caller has to ask the session to
        // tell it from a normal end.
        end_ = session_.CameraRemoved() ? WaitEnd::Done : end;
        return false;
    }
    return true;
}

int64_t FrameRateMeter::CollectStills()
{
    const int64_t arrived = static_cast<int64_t>(session_.TakeStills().size());
    if (arrived > 0)
        outstanding_ = false;
    return arrived;
}

std::optional<int64_t> FrameRateMeter::AwaitFirstFrame(DWORD timeoutMs)
{
    const int64_t start = NowMicroseconds();
    const int64_t deadline = start + static_cast<int64_t>(timeoutMs) * 1000;
    // The still branch shows a frame at once where the renderer's rate shows late: one still is
    // asked for unless the renderer is known to answer.
    const bool asked = !(settled_ && source_ == RateSource::Renderer) && hasStill_ && AskStill();
    std::optional<int64_t> first;
    while (NowMicroseconds() < deadline) {
        if (CollectStills() > 0 || RendererAnswers()) {
            first = (NowMicroseconds() - start) / 1000;
            break;
        }
        if (asked && outstanding_ && NowMicroseconds() - askedAt_ > kStillGiveUpUs)
            AskStill();
        // Only an arriving still or a removed camera wakes the wait early, so the renderer's rate
        // is polled every 50 ms.
        if (!WaitUntil(std::min(deadline, NowMicroseconds() + kPollUs)))
            break;
    }
    // A still that never came must not count against the first slots of the next Measure.
    outstanding_ = false;
    return first;
}

RateWindow FrameRateMeter::Measure(DWORD ms)
{
    RateWindow window;
    const int64_t start = NowMicroseconds();
    const int64_t end = start + static_cast<int64_t>(ms) * 1000;
    // Until the source is settled the still branch is timed all the same: the renderer's rate,
    // where there is one, shows within the first window and then replaces it.
    const bool stills = source_ == RateSource::StillBranch || (!settled_ && hasStill_);
    if (!stills) {
        // WaitUntil returns at once while a still waits, so stills are taken and discarded here to
        // let the next wait block.
        while (NowMicroseconds() < end && WaitUntil(end))
            session_.TakeStills();
    } else {
        // Guards the division below when the pin reports no rate.
        const int nominal = still_.frameRate > 0 ? still_.frameRate : 1;
        const int64_t interval = 1000000 / nominal;
        // The slot carries over between windows so the pace stays even across their border; it
        // moves up to start only when it has fallen behind.
        if (nextSlot_ < start)
            nextSlot_ = start;
        window.frames = 0;
        window.dropped = 0;
        bool asking = true;
        for (;;) {
            // Collected before the end test, so a still that came in during the last wait still
            // counts.
            window.frames += CollectStills();
            const int64_t now = NowMicroseconds();
            if (now >= end)
                break;
            // Each slot either asks for a still or, if the last one is still out, counts a drop.
            // At 30 fps the slots lie 33333 us apart: a still asked at 0 that arrives at 70000 us
            // gives one frame and two drops, for the slots at 33333 and 66666. The continue works
            // through overdue slots before waiting again.
            if (now >= nextSlot_ && asking) {
                if (outstanding_ && now - askedAt_ > kStillGiveUpUs)
                    outstanding_ = false; // lost; its slots were counted as dropped
                if (outstanding_)
                    ++window.dropped;
                else
                    asking = AskStill();
                nextSlot_ += interval;
                continue;
            }
            // Once a request was refused there are no more slots to wake for, so the rest of the
            // window is waited out.
            if (!WaitUntil(asking ? std::min(nextSlot_, end) : end))
                break;
        }
        // A refused request voids the counts, and -1 then keeps the still branch from being
        // settled on below.
        if (!asking)
            window.frames = window.dropped = -1;
    }
    window.milliseconds = (NowMicroseconds() - start) / 1000;
    if (!settled_) {
        // The renderer wins whenever it answers, even if stills were counted in this window.
        source_ = RendererAnswers()    ? RateSource::Renderer
                  : window.frames >= 0 ? RateSource::StillBranch
                                       : RateSource::None;
        settled_ = true;
    }
    if (source_ == RateSource::StillBranch && window.frames >= 0) {
        // Divides by the time really spent, which may differ from ms: 15 frames in 1000 ms give
        // 15.0.
        window.fps = window.milliseconds > 0 ? static_cast<double>(window.frames) * 1000.0 /
                                                   static_cast<double>(window.milliseconds)
                                             : 0.0;
    } else {
        // Clears counts left from timing the stills when another source was settled on.
        window.frames = window.dropped = -1;
        window.fps = source_ == RateSource::Renderer ? Uvccam().GetAverageFrameRate() : 0.0;
    }
    return window;
}

int FrameRateMeter::NominalFps() const
{
    switch (source_) {
    case RateSource::Renderer:
        return video_.frameRate;
    case RateSource::StillBranch:
        return still_.frameRate;
    case RateSource::None:
        break;
    }
    // Without a source, the video pin's rate serves as the nominal one.
    return video_.frameRate;
}

const char *FrameRateMeter::SourceName() const
{
    switch (source_) {
    case RateSource::Renderer:
        return "renderer";
    case RateSource::StillBranch:
        return "still branch";
    case RateSource::None:
        break;
    }
    return "none";
}

std::string FrameRateMeter::SourceText() const
{
    switch (source_) {
    case RateSource::Renderer:
        return "the renderer's average (it counts no frames or drops)";
    case RateSource::StillBranch:
        return Format("the still branch: %s stills asked at %d fps (the renderer gives no rate)",
                      FormatSizeText(still_).c_str(), static_cast<int>(still_.frameRate));
    case RateSource::None:
        break;
    }
    return "none: the renderer gives no rate and the camera has no still capture";
}

void RateTotals::Add(const RateWindow &window)
{
    milliseconds += window.milliseconds;
    // A count of -1 means "not counted" and must not lower the sum.
    if (window.frames > 0)
        frames += window.frames;
    if (window.dropped > 0)
        dropped += window.dropped;
    lastFps = window.fps;
}

double RateTotals::Fps(RateSource source) const
{
    // Without counts there is nothing to average, so the last window's rate stands for the run.
    if (source != RateSource::StillBranch)
        return lastFps;
    // Weighs windows by their length: 15 frames in 1000 ms and 5 in 500 ms give 13.3 fps, not the
    // mean of 15 and 10.
    return milliseconds > 0
               ? static_cast<double>(frames) * 1000.0 / static_cast<double>(milliseconds)
               : 0.0;
}

std::string WindowText(int second, const RateWindow &window, RateSource source)
{
    switch (source) {
    case RateSource::StillBranch:
        return Format("%d s: %.1f fps, %lld frames, %lld dropped", second, window.fps,
                      static_cast<long long>(window.frames),
                      static_cast<long long>(window.dropped));
    case RateSource::Renderer:
        return Format("%d s: %.1f fps", second, window.fps);
    case RateSource::None:
        break;
    }
    return Format("%d s: no rate", second);
}

std::string SummaryText(const RateTotals &totals, const FrameRateMeter &meter)
{
    const double seconds = static_cast<double>(totals.milliseconds) / 1000.0;
    // The totals do not record their source, so meter must be the one whose windows were added.
    switch (meter.Source()) {
    case RateSource::StillBranch:
        return Format("summary: %.1f s, %lld frames, %lld dropped, %.1f fps against %d nominal "
                      "(still branch)",
                      seconds, static_cast<long long>(totals.frames),
                      static_cast<long long>(totals.dropped), totals.Fps(meter.Source()),
                      meter.NominalFps());
    case RateSource::Renderer:
        return Format("summary: %.1f s, %.1f fps against %d nominal (renderer)", seconds,
                      totals.Fps(meter.Source()), meter.NominalFps());
    case RateSource::None:
        break;
    }
    return Format("summary: %.1f s, no frame rate (no source)", seconds);
}

} // namespace cli
