// Watching a recorded run.
#include "session/ReplayWatch.h"

#include "records/Variables.h"

#include <algorithm>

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

TReplayWatch::TReplayWatch(TSession& session, TPaceClock& clock, TReplay replay,
                           std::int64_t titleHoldMs)
    : session_(session), clock_(clock), replay_(std::move(replay)), titleHoldMs_(titleHoldMs) {
    lastKey_ = replay_.Events.size();
    if (replay_.Claim.Ending != TRunEnding::None)
        for (std::size_t i = replay_.Events.size(); i-- > 0;)
            if (replay_.Events[i].Kind == TReplayEventKind::Key) {
                lastKey_ = i;
                break;
            }
    since_ = clock_.NowMs();
    shown_ = session_.State();
}

std::int64_t TReplayWatch::RealWait(std::int64_t gameWaitMs) const {
    // A screen waiting for its key: looked at again soon, for the hold to end.
    if (gameWaitMs < 0) return AtEnd() ? -1 : 20;
    return gameWaitMs / clock_.Speed();
}

void TReplayWatch::Feed() {
    const std::int64_t now = clock_.NowMs();
    TForm_Game& form = session_.Form();
    if (form.GameState != shown_) {
        shown_ = form.GameState;
        since_ = now;
    }
    if (!started_) {
        if (now - since_ < titleHoldMs_) return;
        const TReplayHeader& h = replay_.Header;
        LastStage = h.LastStage;
        GameTime = h.GameTime;
        Interval = h.Interval;
        form.Mode = h.Mode;
        form.Stage = h.StartStage;
        session_.Key(vkReturn);
        started_ = true;
        shown_ = form.GameState;
        since_ = now;
        return;
    }
    while (next_ < lastKey_) {
        const TReplayEvent& e = replay_.Events[next_];
        if (e.Kind != TReplayEventKind::Key) {
            ++next_;
            continue;
        }
        if (form.RunTicks < e.Tick) return; // the ticks before it are still to come
        if (form.GameState != gsPlaying && now - since_ < WatchHoldMs) return;
        session_.Key(e.Key);
        ++next_;
        if (form.GameState != shown_) {
            shown_ = form.GameState;
            since_ = now;
        }
    }
}

} // namespace mirelvon
