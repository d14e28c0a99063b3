// Watching a ranking entry's run from the title. The run plays as a
// recorded run does (session/ReplayWatch.h): in a session of its own, on a
// clock that a held key runs faster, with its settings in memory, its
// pictures shown in the game's window. It stops on the run's last outcome
// screen, before the key that ended the run (which would put its score into
// the ranking), and the title comes back as it was. The watching session
// is a game of its own: nothing of the player's game changes.
#pragma once

#include "session/ReplayFormat.h"
#include "session/ReplayWatch.h"
#include "session/Session.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace mirelvon {

// How long the run's last outcome screen stays before the title comes back.
constexpr std::int64_t WatchEndHoldMs = 3000;

class TTitleWatch {
  public:
    // On the game's front end, clock and glyphs (`game`).
    TTitleWatch(const TSessionParts& game, const TReplay& replay);
    TTitleWatch(const TTitleWatch&) = delete;
    TTitleWatch& operator=(const TTitleWatch&) = delete;

    // False when the watching session could not start (said already).
    bool Start() { return watch_.Start(); }

    struct TTurn {
        bool Done = false;       // the title is to come back
        std::int64_t WaitMs = 0; // as TSession::TStep
        bool Ticking = false;
    };
    // What of the run is due, then one step of the watching session.
    TTurn Step();
    // A key held (not Esc, which the game's session takes) runs the run
    // faster until it is let go.
    void KeyDown(int virtualKey) { watch_.KeyDown(virtualKey); }
    void KeyUp() { watch_.KeyUp(); }
    void RepaintAll() { watch_.Session().RepaintAll(); }
    const TFrame& Frame() const { return watch_.Run().Session().Frame(); }

  private:
    // The game's window, lent: the watching session's frames go to it once
    // the run has begun; the window itself (its size, fullscreen, showing or
    // hiding it) stays the game's.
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

    IClock& real_;
    TLentWindow window_;
    TReplayWatch watch_;
    std::int64_t endShown_ = -1; // when the last outcome screen came up (real ms)
};

} // namespace mirelvon
