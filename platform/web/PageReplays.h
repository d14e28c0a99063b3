// The finished runs kept in the browser: every replay under one
// localStorage key of its own beside the settings file's, as the text of
// session/ShelfText.h. The same runs stay as on the desktop's disk
// (session/ReplayShelf.h): those of the player's ranking entries and the
// last few. The settings file always wins the storage: when a write would
// not fit, replays go, the oldest no ranking entry finds first.
#pragma once

#include "session/ReplayShelf.h"
#include "session/ShelfText.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mirelvon::platform {

// The key the runs are kept under.
constexpr const char* ReplaysKey = "Mirelvon.replays";

// The runs kept (none without storage).
std::vector<TKeptRun> KeptRuns();

// Plays a kept run again, once for the page's life: only a run that reaches
// its claim stands for a ranking entry (anyone can send a link with any
// claim, and the player may keep it).
TReplayChecker KeptRunChecker();

// Each call that trims or lists takes the player's own ranking from its
// caller.
class TPageReplays final : public IKeptRuns {
  public:
    // `tell` shows the player a message (once, for the first run not kept).
    explicit TPageReplays(std::function<void(const std::string&)> tell) : tell_(std::move(tell)) {}
    // A run of the player's has been recorded: it is kept.
    void RunRecorded(const std::vector<std::uint8_t>& replay, const TScoreRanks& ranking);

    // The runs kept, each named by the number it was kept under.
    std::vector<TShelvedRun> KeptRuns(const TScoreRanks& ranking) override;
    bool ReadKeptRun(const std::string& file, std::vector<std::uint8_t>& bytes) override;

    // Keeps one replay and trims the runs kept; false when there was no room
    // for it even alone.
    bool Keep(const std::vector<std::uint8_t>& replay, const TScoreRanks& ranking);
    // Gives up the run to go first when the storage is full; false when none
    // is kept.
    bool DropOne(const TScoreRanks& ranking);

  private:
    std::function<void(const std::string&)> tell_;
    bool told_ = false;
};

} // namespace mirelvon::platform
