// Which finished runs stay kept: the run of each ranking entry while it
// ranks, plus the last few runs. An entry finds its run only among runs
// played again to that entry's result (score, name, start and last stage
// and mode; the newest among equals): anyone who may put a file where runs
// are kept could claim any result. The files' names begin with a number that
// grows with each run kept, so their order is the order they were played in.
#pragma once

#include "records/Variables.h"
#include "session/ReplayFormat.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mirelvon {

constexpr std::size_t ReplaysKeptBesideTheRanking = 20;

// Whether a kept run was played again to the result it claims.
enum class TRunCheck : std::uint8_t {
    Unchecked, // not yet: it stands for no entry until it is
    Verified,  // it plays to its claim (or this copy recorded it)
    Refused    // it does not, or it could not be read whole
};

struct TShelvedRun {
    std::string File;
    std::uint64_t Number = 0; // the order it was kept in
    TReplayClaim Claim;
    std::string Name;
    TRunCheck Check = TRunCheck::Unchecked;
};

// True when `run` stands for `entry`: it ended, it was verified, and its
// claim and name are the entry's.
bool RunStandsFor(const TShelvedRun& run, const TScoreRank& entry);

// The run a ranking entry finds among `runs`: the newest of the verified
// runs that stand for it; runs.size() when none.
std::size_t RunOfEntry(const std::vector<TShelvedRun>& runs, const TScoreRank& entry);

// Checks the runs that could stand for an entry of `ranking`, newest first,
// until each entry has a verified one: `check` plays a run again (once; the
// caller remembers what it said). Runs no entry could take are left
// unchecked, so a list of many runs costs a few checks at most.
void CheckRunsOfRanking(std::vector<TShelvedRun>& runs,
                        const std::array<TScoreRank, RankCount>& ranking,
                        const std::function<TRunCheck(const TShelvedRun&)>& check);

// The runs kept where a front end keeps them (a folder, the browser's
// storage), as the session asks for one to watch.
class IKeptRuns {
  public:
    virtual ~IKeptRuns() = default;
    // Every run kept now that this copy reads, those that may stand for an
    // entry of `ranking` checked.
    virtual std::vector<TShelvedRun> KeptRuns(const TScoreRanks& ranking) = 0;
    // The replay of one of them (its File); false when it cannot be read.
    virtual bool ReadKeptRun(const std::string& file, std::vector<std::uint8_t>& bytes) = 0;
};

// The files to remove, of runs no ranking entry finds and older than the last
// `keepLast`.
std::vector<std::string> RunsToDrop(const std::vector<TShelvedRun>& runs,
                                    const std::array<TScoreRank, RankCount>& ranking,
                                    std::size_t keepLast = ReplaysKeptBesideTheRanking);

// "000042-Normal-1-30-12345.mrv"; the number a name begins with (any
// number of digits, then "-"), or 0 when none or too large to count.
std::string ShelfFileName(std::uint64_t number, const TReplayClaim& claim);
std::uint64_t ShelfNumber(const std::string& file);
// True when `file` is exactly a name ShelfFileName makes: its number and the
// claim it tells (all but how the run ended). "7-short.mrv" is none.
bool ParseShelfFileName(const std::string& file, std::uint64_t& number, TReplayClaim& claim);

} // namespace mirelvon
