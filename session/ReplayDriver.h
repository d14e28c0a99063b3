// A recorded run driven through a session: the replay's rules put in
// place in a game of its own, its run started from the
// title as the player started it, its keys fed at their ticks, each tick
// run at the moment of the clock it was played at (the start messages
// waited out), and each stage's outcome compared with the checkpoint the
// recording kept. Checking a run, watching it and the tests all go this
// one way, so what is watched is what was proven.
#pragma once

#include "game/Form_Game.h"
#include "records/MemorySettingsStore.h"
#include "session/ReplayFormat.h"
#include "session/Session.h"
#include "session/SteppedClock.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirelvon {

// The state a run stands in, in words ("goal", "failed", ...).
std::string OutcomeName(TGameState state);

constexpr std::int64_t ReplayForever = std::numeric_limits<std::int64_t>::max();
// How long a recorded pause lasts when a run is played again to be checked:
// long, so that a pause that changed the run would show at the next
// checkpoint.
constexpr std::int64_t ReplayCheckPauseMs = 60'000;

class TReplayDriver {
  public:
    // `session` has started on `clock`, with the replay's seed as its first,
    // and shows the title.
    TReplayDriver(TSession& session, TSteppedClock& clock, const TReplay& replay);

    // Starts the run as the player did: the replay's settings, mode and
    // start stage, then Return on the title. Every finished run ranks; the
    // name is no part of it.
    void StartRun();
    bool Started() const { return started_; }

    const TReplay& Replay() const { return replay_; }
    // The events fed so far; the next is Replay().Events[Fed()].
    std::size_t Fed() const { return next_; }
    bool AllFed() const { return next_ >= replay_.Events.size(); }

    // How long each recorded pause lasts as the run plays again.
    void SetPauseMs(std::int64_t ms) { pauseMs_ = ms; }

    // When the run's next tick falls, its start message ends or its pause
    // ends, on the clock the run was played on; none while it waits for a
    // key, or once a clock-timed run's milliseconds are used up.
    std::optional<std::int64_t> NextTickAt() const;
    // Runs the ticks before the next event whose moment is at `until` or
    // before. True when nothing more plays before the event: it is due,
    // or the run cannot reach it (FeedNext then says so).
    bool PlayUntil(std::int64_t until = ReplayForever);
    // Moves the clock on towards `until` as far as the run lets it without
    // running a tick of its own: time passes on the screens that wait, and
    // a stage's start messages last as long as they did.
    void Follow(std::int64_t until);
    // Whether the next event can be fed now: the run stands at its tick and
    // has not ended; if not, the run has gone another way than the
    // recording (Differs says where). Call once PlayUntil says it is due.
    bool CheckNext();
    // Feeds the next event; false when the run has gone another way than
    // the recording (Differs says where) or nothing is left.
    bool FeedNext();

    bool Astray() const { return !differs_.empty(); }
    // Where the run went another way than the recording; empty while it agrees.
    const std::string& Differs() const { return differs_; }
    // The run has ended (given up or all cleared) and what it came to.
    bool Ended() const { return ended_; }
    const TReplayClaim& Replayed() const { return replayed_; }
    std::size_t Checkpoints() const { return checkpoints_; }

  private:
    std::string Where(const TReplayEvent& e) const;
    // Whether the run has still to play before the event: ticks, the start
    // messages before a pause (a pause comes when they end), a pause.
    bool Before(const TReplayEvent& e) const;

    TSession& session_;
    TSteppedClock& clock_;
    const TReplay& replay_;
    std::vector<std::int64_t> elapsed_; // with Interval <= 0: each tick's milliseconds
    std::size_t next_ = 0;
    std::size_t checkpoints_ = 0;
    std::int64_t pauseMs_ = ReplayCheckPauseMs;
    std::int64_t pauseEnds_ = 0; // while the session is paused: when it goes on
    bool started_ = false;
    bool ended_ = false;
    TReplayClaim replayed_;
    std::string differs_;
};

// A session of its own for a recorded run: the replay's seed, its
// settings in a store in memory (so playing it takes no lock and writes
// nothing) and the stepped clock the driver moves. Nothing of the player's
// game is touched. --verify runs one on the front end
// without a window; watching runs one in the window the front end has.
class TReplaySession {
  public:
    TReplaySession(IFrontEnd& frontEnd, const IGlyphSource& glyphs, TReplay replay,
                   const TNumberSeparators& numbers = {}, const TPictureLook& look = {});
    // The session's start-up, ending on the title; false when it cannot run
    // (said through the front end).
    bool Start() { return session_.Start(); }
    TSession& Session() { return session_; }
    const TSession& Session() const { return session_; }
    TSteppedClock& Clock() { return clock_; }
    TReplayDriver& Driver() { return driver_; }
    const TReplayDriver& Driver() const { return driver_; }
    // Where its settings went: nowhere but here.
    const TMemorySettingsStore& Store() const { return store_; }

  private:
    static TSessionParts Parts(IFrontEnd& frontEnd, const IGlyphSource& glyphs, IClock& clock,
                               ISettingsStore& store, std::uint64_t seed,
                               const TNumberSeparators& numbers, const TPictureLook& look);

    TReplay replay_;
    TMemorySettingsStore store_;
    TSteppedClock clock_;
    TSession session_;
    TReplayDriver driver_;
};

} // namespace mirelvon
