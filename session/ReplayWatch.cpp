// Watching a recorded run.
#include "session/ReplayWatch.h"

#include "session/KeyTable.h"

#include <algorithm>
#include <utility>

namespace mirelvon {

std::int64_t TPaceClock::NowMs() {
    const std::int64_t real = real_.NowMs();
    now_ += (real - last_) * speed_;
    last_ = real;
    return now_;
}

void TPaceClock::SetSpeed(std::int64_t speed) {
    NowMs();
    speed_ = std::max<std::int64_t>(1, speed);
}

TReplayWatch::TReplayWatch(IFrontEnd& frontEnd, IClock& real, const IGlyphSource& glyphs,
                           TReplay replay, std::int64_t titleHoldMs,
                           const TNumberSeparators& numbers, const TPictureLook& look)
    : frontEnd_(frontEnd), pace_(real), run_(frontEnd, glyphs, std::move(replay), numbers, look),
      titleHoldMs_(titleHoldMs) {
    // A pause of the player's shows as long as an outcome screen does.
    run_.Driver().SetPauseMs(WatchHoldMs);
    const TReplay& r = run_.Driver().Replay();
    lastKey_ = r.Events.size();
    if (r.Claim.Ending != TRunEnding::None)
        for (std::size_t i = r.Events.size(); i-- > 0;)
            if (r.Events[i].Kind == TReplayEventKind::Key) {
                lastKey_ = i;
                break;
            }
}

bool TReplayWatch::Start() {
    if (!run_.Start()) return false;
    const std::int64_t now = pace_.NowMs();
    offset_ = run_.Clock().Now - now;
    gameNow_ = run_.Clock().Now;
    since_ = now;
    shown_ = run_.Session().State();
    return true;
}

bool TReplayWatch::AtEnd() const {
    const TReplayDriver& d = run_.Driver();
    return d.Started() && (d.Astray() || d.AllFed() || (d.Fed() >= lastKey_ && atLastKey_));
}

void TReplayWatch::Shown(std::int64_t now) {
    const TGameState state = run_.Session().State();
    if (state == shown_) return;
    shown_ = state;
    since_ = now;
}

void TReplayWatch::Feed() {
    const std::int64_t now = pace_.NowMs();
    gameNow_ = now + offset_;
    TReplayDriver& driver = run_.Driver();
    // A key on a screen that waits is taken at the moment it is fed.
    driver.Follow(gameNow_);
    Shown(now);
    if (!driver.Started()) {
        if (now - since_ >= titleHoldMs_) {
            driver.StartRun();
            Shown(now);
        }
        return;
    }
    while (!AtEnd()) {
        const bool due = driver.PlayUntil(gameNow_);
        Shown(now);
        if (!due) break; // its next tick is still to come
        // The ticks before the event have played (or the run cannot reach
        // it: then it has gone astray, and stops here).
        if (!driver.CheckNext()) break;
        if (driver.Fed() >= lastKey_) {
            atLastKey_ = true; // the key that left the run is never fed
            break;
        }
        const TReplayEvent& e = driver.Replay().Events[driver.Fed()];
        if (e.Kind == TReplayEventKind::Key && shown_ != gsPlaying && now - since_ < WatchHoldMs)
            break;
        driver.FeedNext();
        Shown(now);
    }
    if (driver.Astray()) TellStopped();
    driver.Follow(gameNow_);
}

void TReplayWatch::TellStopped() {
    if (told_) return;
    told_ = true;
    const std::string why = run_.Driver().Differs();
    run_.Session().Form().ShowMessageLines(
        {"This run cannot be", "watched further:", "it goes", "another way here"});
    frontEnd_.ShowError("The run cannot be watched further: it " + why);
}

std::int64_t TReplayWatch::RealWait() const {
    if (AtEnd()) return -1;
    const TReplayDriver& driver = run_.Driver();
    if (const std::optional<std::int64_t> at = driver.NextTickAt(); at && driver.Started())
        return std::max<std::int64_t>(0, *at - gameNow_) / pace_.Speed();
    // A screen waiting for its key: looked at again soon, for the hold to end.
    return 20;
}

TSession::TStep TReplayWatch::Step() {
    Feed();
    TSession::TStep step = run_.Session().Step();
    if (!step.Quit) step.WaitMs = RealWait();
    return step;
}

} // namespace mirelvon
