// The recorder of runs: the session tells it when a run begins, every game
// key with the run's ticks before it, each stage's outcome, the end of the
// run and its name; it keeps the run as a replay (session/ReplayFormat.h).
// It only writes down: nothing of play waits on it or changes by it. A run
// played again (a check, a watch) keeps only what it came to, so that
// checking a long run neither holds its events twice nor sums each
// stage's playfield twice.
#pragma once

#include "core/Playfield.h"
#include "records/Variables.h"
#include "session/ReplayFormat.h"
#include "session/RunEvents.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mirelvon {

class TRunRecorder {
  public:
    // A run begins under these rules.
    void Begin(const TRunStart& run, const TRules& rules);
    // From now on only the header, the result and the name are kept.
    void KeepResultOnly() { resultOnly_ = true; }
    bool Recording() const { return recording_; }
    void Key(std::int64_t tick, int key);
    void Checkpoint(std::int64_t tick, TGameState outcome, std::int32_t score,
                    const TPlayfield& field);
    void Elapsed(std::int64_t tick, std::int64_t ms);
    // The player paused the stage before this tick.
    void Pause(std::int64_t tick);
    // The run has ended: how, and its result; keys after it are no part of it.
    void End(TRunEnding ending, const TRunEnd& run);
    // The name its ranking entry was given.
    void Name(const std::string& name);

    const TReplay& Replay() const { return replay_; }
    std::vector<std::uint8_t> Bytes() const { return WriteReplay(replay_); }

  private:
    TReplay replay_;
    bool recording_ = false;
    bool resultOnly_ = false;
};

} // namespace mirelvon
