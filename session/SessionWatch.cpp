// Watching a recorded run in the game's window.
#include "session/SessionWatch.h"

#include <algorithm>

namespace mirelvon {

TSessionWatch::TSessionWatch(const TSessionParts& game, const TReplay& replay,
                             const TWatchStyle& style, ICueSink& sound)
    : real_(*game.Clock), style_(style), window_(*game.FrontEnd), sound_(sound),
      watch_(window_, real_, *game.Glyphs, replay, style.TitleHoldMs, game.Numbers) {
    watch_.Session().ListenToCues(&lentSound_);
    // A run whose own title is to be seen shows from its first frame; one
    // that begins at once (the player has just seen the title) from its
    // stage's.
    window_.Showing = style.TitleHoldMs > 0;
}

void TSessionWatch::TLentSound::Cue(const TCue& cue) {
    if (owner_.window_.Showing && !owner_.watch_.Fast()) owner_.sound_.Cue(cue);
}

TSessionWatch::TTurn TSessionWatch::Step() {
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
    if (style_.EndHoldMs < 0 || !watch_.AtEnd() ||
        (watch_.Session().State() == gsPlaying && !watch_.Stopped()))
        return turn;
    const std::int64_t now = real_.NowMs();
    if (endShown_ < 0) endShown_ = now;
    const std::int64_t left = style_.EndHoldMs - (now - endShown_);
    if (left <= 0) {
        turn.Done = true;
        return turn;
    }
    turn.WaitMs = turn.WaitMs < 0 ? left : std::min(turn.WaitMs, left);
    return turn;
}

} // namespace mirelvon
