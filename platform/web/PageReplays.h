// The finished runs kept in the browser: every replay under one
// localStorage key of its own beside the settings file's, as text (a
// first line naming the form, then a line per run: the number it was kept
// under, a space and the replay's bytes in base64). The same runs stay as
// on the desktop's disk (session/ReplayShelf.h): those of the ranking
// entries and the last few. The settings file always wins the storage:
// when a write would not fit, replays go, the oldest no ranking entry
// finds first.
#pragma once

#include "session/ReplayShelf.h"
#include "session/RunEvents.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mirelvon::platform {

// The key the runs are kept under.
constexpr const char* ReplaysKey = "Mirelvon.replays";

struct TKeptRun {
    std::uint64_t Number = 0; // the order it was kept in
    std::vector<std::uint8_t> Bytes;
};

// The runs kept (none without storage).
std::vector<TKeptRun> KeptRuns();

// The key's text and back; a line that is not a run is left out.
std::string ShelfText(const std::vector<TKeptRun>& runs);
std::vector<TKeptRun> ShelfRuns(const std::string& text);

class TPageReplays final : public IRunEvents, public IKeptRuns {
  public:
    // `tell` shows the player a message (once, for the first run not kept).
    explicit TPageReplays(std::function<void(const std::string&)> tell) : tell_(std::move(tell)) {}
    void RunBegins(const TRunStart&) override {}
    void RunEnds(const TRunEnd&) override {}
    void RunSettled(const TRunEnd&) override {}
    void RunRecorded(const TRunEnd& run, const std::vector<std::uint8_t>& replay) override;

    // The runs kept, each named by the number it was kept under.
    std::vector<TShelvedRun> KeptRuns() override;
    bool ReadKeptRun(const std::string& file, std::vector<std::uint8_t>& bytes) override;

    // Keeps one replay and trims the runs kept; false when there was no room
    // for it even alone.
    bool Keep(const std::vector<std::uint8_t>& replay);
    // Gives up the run to go first when the storage is full; false when none
    // is kept.
    bool DropOne();

  private:
    std::function<void(const std::string&)> tell_;
    bool told_ = false;
};

} // namespace mirelvon::platform
