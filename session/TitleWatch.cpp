// Watching a ranking entry's run from the title.
#include "session/TitleWatch.h"

#include <algorithm>

namespace mirelvon {

// The player has just seen the title: the run begins at once.
TTitleWatch::TTitleWatch(const TSessionParts& game, const TReplay& replay)
    : real_(*game.Clock), window_(*game.FrontEnd),
      watch_(window_, real_, *game.Glyphs, replay, 0, game.Numbers) {}

TTitleWatch::TTurn TTitleWatch::Step() {
    TTurn turn;
    const TSession::TStep step = watch_.Step();
    if (!window_.Showing && watch_.Run().Driver().Started()) {
        // Its first frame, the stage's, goes on the screen whole.
        window_.Showing = true;
        watch_.Session().RepaintAll();
        turn.WaitMs = 0;
        return turn;
    }
    if (step.Quit) {
        turn.Done = true;
        return turn;
    }
    turn.Ticking = step.Ticking;
    turn.WaitMs = step.WaitMs;
    // A run that went astray stops wherever it stands.
    if (!watch_.AtEnd() || (watch_.Session().State() == gsPlaying && !watch_.Stopped()))
        return turn;
    const std::int64_t now = real_.NowMs();
    if (endShown_ < 0) endShown_ = now;
    const std::int64_t left = WatchEndHoldMs - (now - endShown_);
    if (left <= 0) {
        turn.Done = true;
        return turn;
    }
    turn.WaitMs = turn.WaitMs < 0 ? left : std::min(turn.WaitMs, left);
    return turn;
}

} // namespace mirelvon
