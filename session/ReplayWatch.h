// Watching a recorded run: the session plays it at its own pace, its keys
// fed at their ticks, so the screens are the ones the player saw, drawn by
// the same code. Outcome screens stay a moment before the key that left
// them; the run's last outcome screen stays. A held key fast-forwards. The
// session that watches is made with a store in memory, so watching takes
// no lock and writes nothing.
#pragma once

#include "core/Interfaces.h"
#include "session/ReplayFormat.h"
#include "session/Session.h"

#include <cstdint>

namespace mirelvon {

// The game's clock while watching: the real one, run faster while a key
// fast-forwards.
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
    // `session` has started, on `clock`, with the replay's seed as its first.
    // Its title stays `titleHoldMs` before the run starts.
    TReplayWatch(TSession& session, TPaceClock& clock, TReplay replay,
                 std::int64_t titleHoldMs = WatchHoldMs);
    // Feeds the keys that are due; call before every Step.
    void Feed();
    // The run has reached its last outcome screen (or went astray and
    // waits for nothing more).
    bool AtEnd() const { return next_ >= lastKey_ && started_; }
    // How long a wait of the session's is in real milliseconds.
    std::int64_t RealWait(std::int64_t gameWaitMs) const;

  private:
    TSession& session_;
    TPaceClock& clock_;
    TReplay replay_;
    std::size_t next_ = 0;
    std::size_t lastKey_ = 0; // the key that left the run: never fed
    std::int64_t titleHoldMs_;
    bool started_ = false;
    std::int64_t since_ = 0; // when the screen now shown came up (game ms)
    TGameState shown_ = gsNone;
};

} // namespace mirelvon
