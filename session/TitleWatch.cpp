// Watching a ranking entry's run from the title.
#include "session/TitleWatch.h"

#include <algorithm>

namespace mirelvon {

TTitleWatch::TTitleWatch(const TSessionParts& game, const TReplay& replay)
    : pace_(*game.Clock), window_(*game.FrontEnd), replay_(replay) {
    TSessionParts parts;
    parts.FrontEnd = &window_;
    parts.Clock = &pace_;
    parts.Glyphs = game.Glyphs;
    parts.Store = &store_;
    parts.Seeds = TRunSeeds(replay.Header.Seed);
    session_ = std::make_unique<TSession>(parts);
}

bool TTitleWatch::Start() {
    if (!session_->Start()) return false;
    // The player has just seen the title: the run begins at once.
    watch_ = std::make_unique<TReplayWatch>(*session_, pace_, replay_, 0);
    return true;
}

TTitleWatch::TTurn TTitleWatch::Step() {
    TTurn turn;
    watch_->Feed();
    if (!window_.Showing) {
        window_.Showing = true;
        session_->RepaintAll();
    }
    const TSession::TStep step = session_->Step();
    if (step.Quit) {
        turn.Done = true;
        return turn;
    }
    turn.Ticking = step.Ticking;
    turn.WaitMs = watch_->RealWait(step.WaitMs);
    if (!watch_->AtEnd() || session_->State() == gsPlaying) return turn;
    const std::int64_t now = pace_.NowMs();
    if (endShown_ < 0) endShown_ = now;
    const std::int64_t left = WatchEndHoldMs - (now - endShown_);
    if (left <= 0) {
        turn.Done = true;
        return turn;
    }
    const std::int64_t leftReal = (left + pace_.Speed() - 1) / pace_.Speed();
    turn.WaitMs = turn.WaitMs < 0 ? leftReal : std::min(turn.WaitMs, leftReal);
    return turn;
}

} // namespace mirelvon
