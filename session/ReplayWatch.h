// Watching a recorded run in the front end's window: the run is driven
// the way --verify drives it (session/ReplayDriver.h), at its own pace, so
// the screens are the ones the player saw, drawn by the same code. The
// title and each outcome screen stay a moment before the recorded key
// that left them; the run plays up to its last key, which is never fed,
// and its last outcome screen stays. A run that goes another way than its
// recording stops where it went astray and says why, in the window's
// message and through the front end's error. A held key fast-forwards
// (the session that shows it takes Esc). The watching session is a game of its own with
// its settings in memory, so watching takes no lock and writes nothing, and
// a game can watch a run and carry on where it was.
#pragma once

#include "core/Interfaces.h"
#include "session/ReplayDriver.h"
#include "session/ReplayFormat.h"
#include "session/Session.h"

#include <cstdint>

namespace mirelvon {

// The pace of watching: the real clock, run faster while a key fast-forwards.
class TPaceClock final : public IClock {
  public:
    explicit TPaceClock(IClock& real) : real_(real), last_(real.NowMs()) {}
    std::int64_t NowMs() override;
    void SetSpeed(std::int64_t speed);
    std::int64_t Speed() const { return speed_; }

  private:
    IClock& real_;
    std::int64_t last_;
    std::int64_t now_ = 0;
    std::int64_t speed_ = 1;
};

constexpr std::int64_t FastForward = 8;
// How long the title and each outcome screen stay before the recorded key.
constexpr std::int64_t WatchHoldMs = 1500;

class TReplayWatch {
  public:
    // The front end's window, its real clock and its glyphs. The title
    // stays `titleHoldMs` before the run starts.
    // `numbers`: how the player's locale writes numbers.
    // `look`: how the picture is shown (session/Session.h).
    TReplayWatch(IFrontEnd& frontEnd, IClock& real, const IGlyphSource& glyphs, TReplay replay,
                 std::int64_t titleHoldMs = WatchHoldMs, const TNumberSeparators& numbers = {},
                 const TPictureLook& look = {});

    // The watching session's start-up, ending on the title; false when it
    // cannot run (said through the front end).
    bool Start();
    // One turn of the front end's loop: what of the run is due played, then
    // the session's step, with its wait in real milliseconds (-1: until an
    // event). Quit once watching stops.
    TSession::TStep Step();
    // A key held while watching goes faster until it is let go (Esc is the
    // game's session's, which ends the watch).
    void KeyDown() { pace_.SetSpeed(FastForward); }
    void KeyUp() { pace_.SetSpeed(1); }
    // A held key runs it faster now.
    bool Fast() const { return pace_.Speed() != 1; }
    // The run has played up to its last key (its last outcome screen), or
    // went astray and waits for nothing more.
    bool AtEnd() const;
    // It went another way than its recording and cannot go on (said once).
    bool Stopped() const { return run_.Driver().Astray(); }
    TSession& Session() { return run_.Session(); }
    const TReplaySession& Run() const { return run_; }

  private:
    void Feed();
    std::int64_t RealWait() const;
    void Shown(std::int64_t now);
    void TellStopped();

    IFrontEnd& frontEnd_;
    TPaceClock pace_;
    TReplaySession run_;
    std::size_t lastKey_ = 0; // the key that left the run: never fed
    bool atLastKey_ = false;  // the run stands where its last key was pressed
    bool told_ = false;       // why it stopped has been said
    std::int64_t titleHoldMs_;
    std::int64_t offset_ = 0; // the run's clock less the pace of watching
    std::int64_t gameNow_ = 0;
    std::int64_t since_ = 0; // when the screen now shown came up (watching's ms)
    TGameState shown_ = gsNone;
};

} // namespace mirelvon
