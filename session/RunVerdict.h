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

namespace mirelvon {

// The exit statuses of --verify.
constexpr int ReplayAgrees = 0;
constexpr int ReplayDiffers = 1;
constexpr int ReplayUnreadable = 2;

struct TReplayVerdict {
    int Status = ReplayUnreadable;
    // What --verify prints: the claim's line and the re-simulated result's,
    // then "verified" or what differs; for a file it cannot play, why.
    std::string Text;
    TReplayClaim Replayed;       // the result of the run played again
    std::int64_t Ticks = 0;      // the ticks it played
    std::size_t Checkpoints = 0; // the checkpoints that agreed
};

TReplayVerdict VerifyReplay(std::span<const std::uint8_t> bytes);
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
