// A recorded run played again in a session nobody sees (session/UnseenGame.h):
// the same session and game code the player's window ran, its keys fed at
// their ticks, each stage's outcome compared with the checkpoint the
// recording kept, and the result with the one it claims. This is --verify on
// every desktop, the page's check of a run it opens, the shelves' check of a
// kept run, the tests of the committed replays, and the benchmark of checking.
#pragma once

#include "session/ReplayFormat.h"
#include "session/RunArgument.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mirelvon {

// The exit statuses of --verify.
constexpr int ReplayAgrees = 0;
constexpr int ReplayDiffers = 1;
constexpr int ReplayUnreadable = 2;

// A stage's end as the run played again reached it: which stage, how it
// ended (gsCleared, gsAllCleared or gsFailed) and the run's ticks then.
struct TStageOutcome {
    std::int32_t Stage = 1;
    TGameState Outcome = gsNone;
    std::int64_t RunTicks = 0;
};

struct TReplayVerdict {
    int Status = ReplayUnreadable;
    // What --verify prints: the claim's line and the re-simulated result's,
    // then "verified" or what differs; for a file it cannot play, why.
    std::string Text;
    // Its last line alone: "verified", or what differs or why not, without
    // the line's end.
    std::string Finding;
    // The run agrees with its recording, but its ticks took the player's
    // clock (Interval 0 or below): it can be watched, not proven.
    bool WatchOnly = false;
    TReplayClaim Replayed;       // the result of the run played again
    std::int64_t Ticks = 0;      // the ticks it played
    std::size_t Checkpoints = 0; // the checkpoints that agreed
    std::vector<TStageOutcome> Outcomes; // each agreed checkpoint's stage end, in order
};

TReplayVerdict VerifyReplay(std::span<const std::uint8_t> bytes);
// The same for a replay already read (ReadReplay's Ok).
TReplayVerdict VerifyReplay(TReplay replay);
// True when the run plays again to the result it claims (--verify's 0).
bool ReplayHolds(std::span<const std::uint8_t> bytes);

// What --verify answers for the replay named on its command line: the
// verdict's text, or the line saying why it cannot be read, which goes to
// the error stream where there is one.
struct TVerifyAnswer {
    int Status = ReplayUnreadable;
    std::string Text;
    bool ToErrorStream = false;
};
TVerifyAnswer VerifyArgument(const TRunArgument& argument);

} // namespace mirelvon
