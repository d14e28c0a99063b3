// A recorded run as data, and its file: what decides the run (the rules
// and format versions, the settings that change play, the run seed, the
// mode and start stage), every game key stamped with the ticks of the run
// before it, a checkpoint at each stage outcome, the result the run claims
// and the name it was kept under, then a checksum over the whole.
//
// The file, little-endian: the 8-byte mark, the format and rules versions
// (16 bits each), the game's version (a length byte and its text), mode,
// start stage and LastStage (a byte each), GameTime (16 bits), Interval (32
// bits, signed), the seed (64 bits); then events, each a code byte and a
// tick stamp as the ticks since the last event (an unsigned LEB128 number):
//   0x10 + k   a game key, k the place in Return, Esc, Left, Up, Right, Down
//   0x20       a checkpoint: outcome byte, zigzag score, 32-bit field checksum
//   0x21       the milliseconds the tick took (only when Interval <= 0)
//   0x40       a pause the player made before the tick: a length (0) and
//              as many bytes, stepped over; a pause changes nothing of the run
//   0x41-0x7F  kept for later events: a length and bytes, which this
//              version steps over
// then 0x30 the claim (how it ended, zigzag score, start, last stage, mode),
// 0x31 the name (a length byte and its bytes), and 0x00 the end, followed by
// FNV-1a (32 bits) of everything before it.
//
// A replay comes from outside (a file, a link), so what it may ask of the
// machine is bounded: checking the worst one accepted takes a few seconds
// of one core and a few tens of MB (bench/ReplayBench.cpp measures it).
// A stage outcome costs most (about half a millisecond), since its
// checkpoint sums the whole playfield; a tick and a key cost well under a
// microsecond, plus some 30 ns a pixel the dot moves, and the walls keep a
// fast dot's ticks few unless keys turn it. The bounds allow, at the usual
// 50 ms a tick, 55 hours of play, 5,000 attempts at the stages (30 stages
// cleared and 4,970 failures), and a million events (a key pressed ten
// times a second for 27 hours). A run timed by the clock (Interval 0 or
// below) holds an event a tick, so it is kept whole for a million ticks.
#pragma once

#include "core/Playfield.h"
#include "core/Types.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mirelvon {

constexpr std::uint32_t ReplayFormatVersion = 1;

// Bounds on a replay read from outside.
constexpr std::size_t ReplayMaxBytes = 8u << 20;    // a million events take 5 MB at most
constexpr std::int64_t ReplayMaxTicks = 4'000'000;  // 55 hours of 50 ms ticks
constexpr std::size_t ReplayMaxEvents = 1'000'000;  // keys, checkpoints, ticks' ms, pauses
constexpr std::size_t ReplayMaxCheckpoints = 5'000; // stage outcomes: clears and failures
// The Interval a replay, a link or a challenge may play under: a tick of
// at most a second; zero and below take each tick's time from the clock.
constexpr std::int32_t ReplayMinInterval = -1000;
constexpr std::int32_t ReplayMaxInterval = 1000;
// "its Interval (5000 ms) is outside -1000 to 1000", or empty when it is inside.
std::string IntervalFault(std::int64_t interval);

struct TReplayHeader {
    std::uint32_t FormatVersion = ReplayFormatVersion;
    std::uint32_t RulesVersion = 0;
    std::string GameVersion;
    TMode Mode = mdNormal;
    std::int32_t StartStage = 1;
    std::int32_t LastStage = 30;
    std::int32_t GameTime = 60;
    std::int32_t Interval = 50;
    std::uint64_t Seed = 0;
};

enum class TReplayEventKind : std::uint8_t { Key, Checkpoint, Elapsed, Pause };

// Small, since a replay may hold a million of them: the bounds keep a
// tick, a score and a tick's milliseconds within 32 bits.
struct TReplayEvent {
    std::int32_t Tick = 0; // the run's ticks before it
    // Checkpoint: the state the stage ended in, the score then and the
    // playfield's checksum. Elapsed: the milliseconds in Value.
    std::int32_t Value = 0;
    std::uint32_t FieldSum = 0;
    TGameState Outcome = gsNone;
    TReplayEventKind Kind = TReplayEventKind::Key;
    std::uint8_t Key = 0; // Key: the virtual-key code
    friend bool operator==(const TReplayEvent&, const TReplayEvent&) = default;
};
static_assert(sizeof(TReplayEvent) <= 20);
static_assert(ReplayMaxTicks <= INT32_MAX);

enum class TRunEnding : std::uint8_t { None = 0, GaveUp = 1, AllCleared = 2 };

// What the run claims: its ranking entry without the name.
struct TReplayClaim {
    TRunEnding Ending = TRunEnding::None; // None: the run did not end
    std::int32_t Score = 0;
    std::int32_t StartStage = 1;
    std::int32_t LastStage = 1;
    TMode Mode = mdNormal;
    friend bool operator==(const TReplayClaim&, const TReplayClaim&) = default;
};

struct TReplay {
    TReplayHeader Header;
    std::vector<TReplayEvent> Events;
    TReplayClaim Claim;
    bool HasName = false;
    std::string Name; // bytes, as the ranking keeps them
};

std::vector<std::uint8_t> WriteReplay(const TReplay& replay);

struct TReplayReading {
    bool Ok = false;
    std::string Error; // when not Ok: what is wrong, for the player
    TReplay Replay;
};
// Reads a replay of this format and rules version; anything else, damaged,
// cut short or beyond the bounds is refused with a reason.
TReplayReading ReadReplay(std::span<const std::uint8_t> bytes);

// The header of a replay of this format, whatever its rules version, read
// without its checksum: what a file of another version says it was played
// under. False when the bytes hold no such header.
bool ReadReplayHeader(std::span<const std::uint8_t> bytes, TReplayHeader& header);

// What a kept replay's first and last bytes tell without reading it whole:
// that it is a replay of this format and rules version, and whether its end
// holds the claim its file's name tells (how the run ended is read there)
// and which name. Never a verdict on the run: only playing the whole file
// again says whether it reaches that claim.
constexpr std::size_t ReplayHeadBytes = 12;  // the mark and the two versions
constexpr std::size_t ReplayTailBytes = 272; // the claim, a name of 255 bytes, the end
struct TReplayGlance {
    bool Ok = false;
    TReplayClaim Claim;
    bool HasName = false;
    std::string Name;
};
TReplayGlance GlanceReplay(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail,
                           std::uint64_t size, const TReplayClaim& named);

// FNV-1a over bytes.
std::uint32_t Fnv1a(std::span<const std::uint8_t> bytes, std::uint32_t h = 0x811c9dc5u);
// FNV-1a over the playfield's pixels, three bytes each.
std::uint32_t FieldChecksum(const TPlayfield& field);

// The run as the ranking shows it: "Normal 1-30 12,345".
std::string ClaimText(const TReplayClaim& claim);

} // namespace mirelvon
