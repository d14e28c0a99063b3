// What the session tells a front end about runs, and the seed each run gets.
// A run begins with Return on the title and ends when the player gives up
// after a failure or takes leave of the final stage; a window closed before
// that ends no run. Every run's layouts come from its own seed, so a seed
// names a run: the first run of a program takes the program's seed, each
// later one the next of a sequence that seed starts.
#pragma once

#include "core/Types.h"
#include "records/Variables.h"

#include <cstdint>
#include <vector>

namespace mirelvon {

// A run as it begins: before the Return on the title is handled.
struct TRunStart {
    TMode Mode = mdNormal;
    std::int32_t StartStage = 1;
    std::uint64_t Seed = 0;
};

// A run as it ends: once its score has its place in the ranking (or none),
// before any name entry.
struct TRunEnd {
    TRunStart Start;
    std::int32_t Score = 0;
    std::int32_t LastStage = 1; // the last stage cleared, or the start stage
    std::int32_t RankIndex = 5; // its place in the ranking, 5 when it did not rank
};

class IRunEvents {
  public:
    virtual ~IRunEvents() = default;
    virtual void RunBegins(const TRunStart& run) = 0;
    virtual void RunEnds(const TRunEnd& run) = 0;
    // The run's entry is settled: its name entered, or straight after
    // RunEnds when it did not rank. What a save now writes holds the run
    // whole.
    virtual void RunSettled(const TRunEnd& run) = 0;
    // The run kept as a replay (session/ReplayFormat.h), straight after
    // RunSettled, with the game's ranking as it stands now (the run's entry
    // in it), by which kept runs are trimmed.
    virtual void RunRecorded(const TRunEnd& run, const std::vector<std::uint8_t>& replay,
                             const TScoreRanks& ranking) {
        (void)run;
        (void)replay;
        (void)ranking;
    }
};

// The run seeds of one program: the start seed first, then splitmix64 over
// it, one value per later run.
class TRunSeeds {
  public:
    explicit TRunSeeds(std::uint64_t start) : state_(start), first_(start) {}
    // The seed of the next run, without using it.
    std::uint64_t Peek() const {
        if (fresh_) return first_;
        std::uint64_t state = state_;
        return Mix(state);
    }
    std::uint64_t Next() {
        if (fresh_) {
            fresh_ = false;
            return first_;
        }
        return Mix(state_);
    }

  private:
    static std::uint64_t Mix(std::uint64_t& x) {
        std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::uint64_t state_;
    std::uint64_t first_;
    bool fresh_ = true;
};

} // namespace mirelvon
