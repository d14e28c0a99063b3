// Watching a recorded run in the game's window.
#include "session/SessionWatch.h"

#include <algorithm>
#include <string>

namespace mirelvon {

bool SayWatchEnd(TForm_Game& form) {
    if (!form.Lbl_Message.Visible) return false;
    // The message block opens with a blank line; its heading lines (the
    // outcome and the score it came to) run up to the next blank line, and
    // the keys of the screen follow.
    std::vector<std::string> lines;
    const std::string& text = form.Lbl_Message.Caption;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find("\r\n", at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    std::vector<std::string> kept;
    for (std::size_t i = 1; i < lines.size() && !lines[i].empty(); ++i)
        kept.push_back(lines[i]);
    kept.push_back("");
    kept.push_back(WatchEndKeys);
    form.ShowMessageLines(kept);
    return true;
}

TSessionWatch::TSessionWatch(const TSessionParts& game, const TReplay& replay,
                             const TWatchStyle& style, ICueSink& sound, const TPictureLook& look)
    : real_(*game.Clock), style_(style), window_(*game.FrontEnd), sound_(sound),
      watch_(window_, real_, *game.Glyphs, replay, style.TitleHoldMs, game.Numbers, look) {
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
    if (!watch_.AtEnd() || (watch_.Session().State() == gsPlaying && !watch_.Stopped()))
        return turn;
    if (!endSaid_ && !watch_.Stopped()) {
        // The run's last screen offers its keys (a retry, the next stage),
        // but only Esc acts on a watch: the screen says that instead.
        endSaid_ = true;
        if (SayWatchEnd(watch_.Session().Form())) {
            turn.WaitMs = 0; // shown at the next step
            return turn;
        }
    }
    if (style_.EndHoldMs < 0) return turn;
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
