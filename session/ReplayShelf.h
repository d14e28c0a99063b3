// Which finished runs stay kept: the run of each ranking entry while it
// ranks (an entry finds its run by score, name, start and last stage and
// mode; the newest among equals), plus the last few runs. The files' names
// begin with a number that grows with each run kept, so their order is the
// order they were played in.
#pragma once

#include "records/Variables.h"
#include "session/ReplayFormat.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mirelvon {

constexpr std::size_t ReplaysKeptBesideTheRanking = 20;

struct TShelvedRun {
    std::string File;
    std::uint64_t Number = 0; // the order it was kept in
    TReplayClaim Claim;
    std::string Name;
};

// The run a ranking entry finds among `runs`: the newest of those of its
// score, name, start and last stage and mode; runs.size() when none.
std::size_t RunOfEntry(const std::vector<TShelvedRun>& runs, const TScoreRank& entry);

// The runs kept where a front end keeps them (a folder, the browser's
// storage), as the session asks for one to watch.
class IKeptRuns {
  public:
    virtual ~IKeptRuns() = default;
    // Every run kept now that this copy reads.
    virtual std::vector<TShelvedRun> KeptRuns() = 0;
    // The replay of one of them (its File); false when it cannot be read.
    virtual bool ReadKeptRun(const std::string& file, std::vector<std::uint8_t>& bytes) = 0;
};

// The files to remove, of runs no ranking entry finds and older than the last
// `keepLast`.
std::vector<std::string> RunsToDrop(const std::vector<TShelvedRun>& runs,
                                    const std::array<TScoreRank, RankCount>& ranking,
                                    std::size_t keepLast = ReplaysKeptBesideTheRanking);

// "000042-Normal-1-30-12345.mrv"; the number of a name made so, or 0.
std::string ShelfFileName(std::uint64_t number, const TReplayClaim& claim);
std::uint64_t ShelfNumber(const std::string& file);

} // namespace mirelvon
