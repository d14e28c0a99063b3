// A table of checked runs, as a club or a contest publishes it: every run
// sent in played again (on every core, each worker with games of its own),
// one row each with its fingerprint, its verdict and its stage times; the
// same file or the same keys sent twice found out; and places given to
// proven runs only, among runs played under the same rules and settings.
// The front ends name the inputs (files, folders, links) and read them;
// everything else is here. The table's four forms are in
// session/RunTableFormats.h.
#pragma once

#include "session/ReplayFormat.h"
#include "session/RunVerdict.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace mirelvon {

// What a row's run came to, as the table counts it.
enum class TRunFinding {
    Verified,   // played again to the result it claims
    Differs,    // played again, another result or another way
    WatchOnly,  // agrees, but its ticks took the player's clock: not proven
    OtherRules, // a replay of another rules version: told apart, not played
    Damaged,    // a replay this copy cannot read: cut short, changed, too long
    NotReplay,  // no replay at all, or nothing that could be read
};

// A stage the run cleared: the ticks of the attempt that cleared it, and
// how many attempts the stage took, that one with them.
struct TStageClear {
    std::int32_t Stage = 1;
    std::int64_t Ticks = 0;
    std::int32_t Attempts = 1;
};

struct TRunRow {
    std::string File;   // as the player named it, or the folder's path and its name
    std::string Sha256; // of the file's bytes, hex; empty when nothing was read
    // The earlier row (numbered from 1) this one repeats, 0 when none, and how.
    std::size_t DuplicateOf = 0;
    std::string DuplicateHow;
    TRunFinding Finding = TRunFinding::NotReplay;
    std::string Detail; // the verdict in words
    int Status = ReplayUnreadable;
    // The settings the run says it was played under: with every finding
    // but Damaged and NotReplay.
    bool HasHeader = false;
    TReplayHeader Header;
    TReplayClaim Claimed;  // the result it claims (Ending None: none)
    TReplayClaim Replayed; // the result played again (Ending None: none)
    bool HasName = false;
    std::string Name;       // UTF-8, from the Shift-JIS the ranking keeps; an '&' as written
    std::int64_t Ticks = 0; // the ticks played again
    std::vector<TStageClear> Clears;
    std::string RunKey;       // SHA-256 of what decides play: settings, seed and keys
    std::string Link;         // the run's "#run=..." fragment, when links were asked for
    std::size_t Category = 0; // numbered from 1; 0: in none
    std::size_t Place = 0;    // within its category; 0: no place
};

// Runs are comparable only under the same rules and the settings that
// change play.
struct TRunCategory {
    std::uint32_t RulesVersion = 0;
    TMode Mode = mdNormal;
    std::int32_t StartStage = 1;
    std::int32_t LastStage = 30;
    std::int32_t GameTime = 60;
    std::int32_t Interval = 50;
    // Its rows (indexes into the table's): the placed ones by place, then
    // the rest in the table's order.
    std::vector<std::size_t> Rows;
};

struct TRunCounts {
    std::size_t Verified = 0, Differ = 0, Damaged = 0;
    // Counted apart from those three.
    std::size_t WatchOnly = 0, OtherRules = 0, NotReplays = 0;
};

struct TRunTable {
    std::vector<TRunRow> Rows;
    std::vector<TRunCategory> Categories;
    TRunCounts Counts;
    int Status = ReplayAgrees; // the highest of the rows' statuses
};

// A front end's raw deflate, for the rows' links (empty when it has none:
// the link then holds the bytes as they are).
using TRunPacker = std::function<std::vector<std::uint8_t>(std::span<const std::uint8_t>)>;

struct TCheckOptions {
    unsigned Workers = 1; // 0: one for each core
    bool Links = false;   // give each row its run's link
    TRunPacker Pack;
    // Told after each row, from whichever worker finished it, one at a time.
    std::function<void(std::size_t done, std::size_t total)> Progress;
};

// The inputs of a table, read by the workers one at a time each: so only
// as many runs are held as there are workers, whatever a folder holds.
class IRunInputs {
  public:
    virtual ~IRunInputs() = default;
    virtual std::size_t Count() const = 0;
    virtual std::string Shown(std::size_t i) const = 0;
    // The bytes of input `i`, or false and why it is no run that can be
    // read. Called from several workers at once, each for its own `i`.
    virtual bool Read(std::size_t i, std::vector<std::uint8_t>& bytes, std::string& why) const = 0;
};

// One input's row before the table is ranked.
TRunRow CheckRun(const std::string& file, std::span<const std::uint8_t> bytes,
                 const TCheckOptions& options = {});
TRunRow UnreadRun(const std::string& file, const std::string& why);

// Finds the duplicates, the categories and the places, and counts.
void RankRuns(TRunTable& table);

// Every input checked and the table ranked.
TRunTable CheckRuns(const IRunInputs& inputs, const TCheckOptions& options = {});

// The verdict's name ("verified", "differs", ...).
std::string FindingName(TRunFinding finding);
// "12.35": a clear's time in seconds, its ticks times Interval; empty when
// the ticks took the player's clock.
std::string ClearSeconds(const TStageClear& clear, std::int32_t interval);
// "rules version 1, Normal from stage 1, LastStage 30, GameTime 60, Interval 50"
std::string CategoryText(const TRunCategory& category);
// "5 verified, 1 differ, 2 damaged", then what is counted apart from them.
std::string CountsLine(const TRunCounts& counts);

} // namespace mirelvon
