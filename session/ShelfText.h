// The finished runs kept as one text, as the browser's storage keeps them
// (platform/web/PageReplays.h): a first line naming the form, then a line
// per run, the number it was kept under, a space and the replay's bytes in
// base64. The same runs stay as in the desktop's folder, by the shelf's own
// rule (session/ReplayShelf.h) under the player's ranking, which the caller
// hands in.
#pragma once

#include "records/SettingsText.h"
#include "session/ReplayShelf.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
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
// fragment, its bytes in base64 and the name the desktop gives the same run
// in its folder (ShelfFileName), parted by tabs.
std::string RunsListing(const std::vector<TKeptRun>& runs, const TScoreRanks& ranking,
                        const TReplayChecker& check);

} // namespace mirelvon

namespace mirelvon {

// Where a text shelf keeps its one text (the browser's storage): nullopt
// from Read when there is no storage at all; Write answers as the storage
// did ("" removes the text).
enum class TTextWrite { Kept, NoStorage, Full };
class IShelfStorage {
  public:
    virtual ~IShelfStorage() = default;
    virtual std::optional<std::string> Read() = 0;
    virtual TTextWrite Write(const std::string& text) = 0;
};

// The finished runs kept as one text in a storage that may be missing or
// full: each run this copy records kept (said once when it cannot be), the
// shelf's rule under the player's ranking, and, while the storage is full,
// the run to go first given up, down to none. A run is played again to be
// checked (`holds`) at most once for the shelf's life.
class TTextShelf final : public IKeptRuns {
  public:
    using THolds = std::function<bool(const std::vector<std::uint8_t>&)>;
    TTextShelf(IShelfStorage& storage, THolds holds, std::function<void(const std::string&)> tell)
        : storage_(storage), holds_(std::move(holds)), tell_(std::move(tell)) {}

    // A run of the player's has been recorded: it is kept, as verified.
    void RunRecorded(const std::vector<std::uint8_t>& replay, const TScoreRanks& ranking);
    // Keeps one replay; false when there was no room for it even alone.
    bool Keep(const std::vector<std::uint8_t>& replay, const TScoreRanks& ranking);
    // Gives up the run to go first (the storage is full); false when none is kept.
    bool DropOne(const TScoreRanks& ranking);

    // The runs kept (none without storage), and "Your runs" of them.
    std::vector<TKeptRun> Runs();
    std::string Listing(const TScoreRanks& ranking);
    // The runs, each named by the number it was kept under.
    std::vector<TShelvedRun> KeptRuns(const TScoreRanks& ranking) override;
    bool ReadKeptRun(const std::string& file, std::vector<std::uint8_t>& bytes) override;
    // How many runs were played again to be checked.
    int Checks() const { return checks_; }

  private:
    TReplayChecker Checker();
    TTextWrite Write(const std::vector<TKeptRun>& runs);

    IShelfStorage& storage_;
    THolds holds_;
    std::function<void(const std::string&)> tell_;
    // What each replay, by its checksum and size, was found to be.
    std::map<std::pair<std::uint32_t, std::size_t>, TRunCheck> checked_;
    int checks_ = 0;
    bool told_ = false;
};

} // namespace mirelvon
