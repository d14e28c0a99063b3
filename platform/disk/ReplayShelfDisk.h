// The finished runs kept on the desktop's disk: one file each in a
// "replays" folder beside the settings file, written safely like the
// settings file, and trimmed to the runs of the ranking and the last few
// (session/ReplayShelf.h). A folder that takes no file is said once; the
// game goes on.
#pragma once

#include "session/ReplayShelf.h"
#include "session/RunEvents.h"

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace mirelvon {

class TDiskReplayShelf final : public IRunEvents, public IKeptRuns {
  public:
    // `tell` shows the player a message (once, for the first failure).
    TDiskReplayShelf(std::filesystem::path folder, std::function<void(const std::string&)> tell)
        : folder_(std::move(folder)), tell_(std::move(tell)) {}
    void RunBegins(const TRunStart&) override {}
    void RunEnds(const TRunEnd&) override {}
    void RunSettled(const TRunEnd&) override {}
    void RunRecorded(const TRunEnd& run, const std::vector<std::uint8_t>& replay) override;

    std::vector<TShelvedRun> KeptRuns() override;
    bool ReadKeptRun(const std::string& file, std::vector<std::uint8_t>& bytes) override;

    // Keeps one replay and trims the folder; "" or why it could not be kept.
    std::string Keep(const std::vector<std::uint8_t>& replay);
    const std::filesystem::path& Folder() const { return folder_; }

  private:
    // The runs in the folder; `ec` tells when it could not be read.
    std::vector<TShelvedRun> List(std::error_code& ec, std::uint64_t& last);

    std::filesystem::path folder_;
    std::function<void(const std::string&)> tell_;
    bool told_ = false;
};

} // namespace mirelvon
