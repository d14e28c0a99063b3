// The finished runs kept as one text, as the browser's storage keeps them
// (platform/web/PageReplays.h): a first line naming the form, then a line
// per run, the number it was kept under, a space and the replay's bytes in
// base64. The same runs stay as in the desktop's folder, by the shelf's own
// rule (session/ReplayShelf.h) under the player's ranking, which the caller
// hands in: while a run sent from elsewhere is watched, the ranking in the
// globals is that run's, and trimming by it would give up the player's
// ranked runs.
#pragma once

#include "records/SettingsText.h"
#include "session/ReplayShelf.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mirelvon {

struct TKeptRun {
    std::uint64_t Number = 0; // the order it was kept in
    std::vector<std::uint8_t> Bytes;
};

// Plays a kept run's replay again: Verified when it reaches its claim. The
// page remembers what it said, so no run is played twice.
using TReplayChecker = std::function<TRunCheck(const TKeptRun&)>;

// The text and back; a line that is not a run is left out.
std::string ShelfText(const std::vector<TKeptRun>& runs);
std::vector<TKeptRun> ShelfRuns(const std::string& text);

// The runs as the shelf's rule takes them, each File its place in `runs`;
// those that could stand for an entry of `ranking` checked with `check`.
std::vector<TShelvedRun> Shelved(const std::vector<TKeptRun>& runs, const TScoreRanks& ranking,
                                 const TReplayChecker& check);

// Adds `replay` under the next number and gives up the runs the shelf does
// not keep under `ranking`; returns the new run's number.
std::uint64_t KeepRun(std::vector<TKeptRun>& runs, std::vector<std::uint8_t> replay,
                      const TScoreRanks& ranking, const TReplayChecker& check);

// The place of the run to give up first when the storage is full: the
// oldest no entry of `ranking` finds, else the oldest; runs.size() when
// there is none.
std::size_t FirstToGo(const std::vector<TKeptRun>& runs, const TScoreRanks& ranking,
                      const TReplayChecker& check);

// "Your runs" as the page lists them: a line each, the ranking's first by
// their place, then the newest of the others, ten at most; each line the
// run's number, its place in `ranking` (0: none), the run as the ranking
// shows it, its name as the ranking shows it (control characters as
// U+FFFD, so no name can cut the text or a line), its challenge's link
// fragment and its bytes in base64, parted by tabs.
std::string RunsListing(const std::vector<TKeptRun>& runs, const TScoreRanks& ranking,
                        const TReplayChecker& check);

} // namespace mirelvon
