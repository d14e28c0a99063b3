// Watching a recorded run in the game's window: one mode of the session,
// whichever way it was asked for (a ranking entry's run from the title, a
// run opened in the page, a program started to watch one). The run plays as
// a recorded run does (session/ReplayWatch.h): in a game of its own, on a
// clock that a held key runs faster, with its settings in memory, its
// pictures shown in the game's window. It stops on the run's last outcome
// screen, before the key that ended the run (which would put its score into
// the ranking). Nothing of the player's game changes meanwhile.
#pragma once

#include "session/ReplayFormat.h"
#include "session/ReplayWatch.h"
#include "session/Session.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace mirelvon {

// What the last screen of a watched run says instead of its own keys.
inline constexpr const char* WatchEndKeys = "Back - ESC";
// Puts WatchEndKeys in place of the keys of the outcome screen the form
// shows (its heading and score stay); false when no message shows.
bool SayWatchEnd(TForm_Game& form);

class TSessionWatch {
  public:
    // On the game's front end, clock, glyphs and number separators (`game`);
    // the run's cues sound on the game's `sound` while it plays at its own
    // pace and is seen, never while a held key runs it faster. `look`: how
    // its picture is shown (the player's palette, the mark).
    TSessionWatch(const TSessionParts& game, const TReplay& replay, const TWatchStyle& style,
                  ICueSink& sound, const TPictureLook& look = {});
    TSessionWatch(const TSessionWatch&) = delete;
    TSessionWatch& operator=(const TSessionWatch&) = delete;

    // False when the watching session could not start (said already).
    bool Start() { return watch_.Start(); }

    struct TTurn {
        bool Done = false;       // watching is over
        std::int64_t WaitMs = 0; // as TSession::TStep
        bool Ticking = false;
    };
    // What of the run is due, then one step of the watching session.
    TTurn Step();
    // A key held (not Esc, which the game's session takes) runs the run
    // faster until it is let go.
    void KeyDown() { watch_.KeyDown(); }
    void KeyUp() { watch_.KeyUp(); }
    void RepaintAll() { watch_.Session().RepaintAll(); }
    const TFrame& Frame() const { return watch_.Run().Session().Frame(); }
    // The run has played up to its last key (its last outcome screen), or
    // went astray and waits for nothing more.
    bool AtEnd() const { return watch_.AtEnd(); }
    // The watching session, for what the page and the tests ask of it.
    TSession& Session() { return watch_.Session(); }

  private:
    // The game's window, lent: the watching session's frames go to it once
    // they are to be seen; the window itself (its size, fullscreen, showing
    // or hiding it) stays the game's.
    class TLentWindow final : public IFrontEnd {
      public:
        explicit TLentWindow(IFrontEnd& game) : game_(game) {}
        bool Showing = false;
        void ShowError(const std::string& message) override { game_.ShowError(message); }
        void OpenWindow(const std::string&, TSize) override {}
        TScreenFacts Screen() override { return game_.Screen(); }
        void SetWindowScale(TSize, std::int32_t) override {}
        bool SetFullscreen(bool) override { return false; }
        void ShowWindow() override {}
        void Present(const TFrame& frame, const std::vector<TRect>& changed, bool all) override {
            if (Showing) game_.Present(frame, changed, all);
        }
        void HideWindow() override {}

      private:
        IFrontEnd& game_;
    };

    // The watched run's cues, passed on to the game's speaker.
    class TLentSound final : public ICueSink {
      public:
        explicit TLentSound(TSessionWatch& owner) : owner_(owner) {}
        void Cue(const TCue& cue) override;

      private:
        TSessionWatch& owner_;
    };

    IClock& real_;
    TWatchStyle style_;
    TLentWindow window_;
    ICueSink& sound_;
    TLentSound lentSound_{*this};
    TReplayWatch watch_;
    std::int64_t endShown_ = -1; // when the last outcome screen came up (real ms)
    bool endSaid_ = false;       // its keys are the watch's
};

} // namespace mirelvon
