// The finished runs kept on the desktop's disk: one file each in a
// "replays" folder beside the settings file, and trimmed to the runs of the
// ranking and the last few (session/ReplayShelf.h). The folder is used only
// when it is the player's own real folder; in it, only files named as this
// copy names runs, with one name and the player's (or the settings file's
// owner's), count as kept runs: anything else there is never read whole,
// listed, watched or deleted. A folder that takes no file is said once; the
// game goes on.
#pragma once

#include "platform/disk/SettingsDisk.h"
#include "records/SettingsText.h"
#include "session/ReplayShelf.h"
#include "session/RunEvents.h"

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace mirelvon {

class TDiskReplayShelf final : public IRunEvents, public IKeptRuns {
  public:
    // Plays a replay again: true when it reaches the result it claims.
    using TVerify = std::function<bool(std::span<const std::uint8_t>)>;
    // `settingsFile` names whose owner may own the folder and its runs;
    // `verify` decides whether a kept run stands for a ranking entry (none:
    // no run does); `tell` shows the player a message (once, for the first
    // failure).
    TDiskReplayShelf(std::filesystem::path folder, std::filesystem::path settingsFile,
                     TVerify verify, std::function<void(const std::string&)> tell)
        : folder_(std::move(folder)), settingsFile_(std::move(settingsFile)),
          verify_(std::move(verify)), tell_(std::move(tell)) {}
    // The "replays" folder beside the settings file in `settingsFolder`.
    TDiskReplayShelf(const std::filesystem::path& settingsFolder, TVerify verify,
                     std::function<void(const std::string&)> tell)
        : TDiskReplayShelf(settingsFolder / "replays", settingsFolder / SettingsFileName,
                           std::move(verify), std::move(tell)) {}
    void RunBegins(const TRunStart&) override {}
    void RunEnds(const TRunEnd&) override {}
    void RunSettled(const TRunEnd&) override {}
    // A run this copy just recorded is kept as verified.
    void RunRecorded(const TRunEnd& run, const std::vector<std::uint8_t>& replay,
                     const TScoreRanks& ranking) override;

    // The kept runs, those that may stand for the ranking's entries checked.
    std::vector<TShelvedRun> KeptRuns(const TScoreRanks& ranking) override;
    bool ReadKeptRun(const std::string& file, std::vector<std::uint8_t>& bytes) override;

    // Keeps one replay and trims the folder to the runs of `ranking` and
    // the last few; "" or why it could not be kept.
    std::string Keep(const std::vector<std::uint8_t>& replay, const TScoreRanks& ranking,
                     TRunCheck check = TRunCheck::Unchecked);
    const std::filesystem::path& Folder() const { return folder_; }
    // How many replays were read whole to be checked, and how many bytes
    // the shelf has read in all: what a folder costs, for the tests.
    int Checks() const { return checks_; }
    std::uint64_t BytesRead() const { return bytesRead_; }

  private:
    // What is known of one file of the folder while it stays that very file.
    struct TKnown {
        TFolderFile File;
        bool Ours = false; // a kept run (Run); else passed over
        TShelvedRun Run;
        std::uint64_t Listing = 0; // the last list that found it
    };
    // The kept runs in the folder, and the number the next run may take;
    // false (and why) when the folder could not be read.
    bool List(const TKeptFolder& folder, std::vector<TShelvedRun>& runs, std::uint64_t& next,
              std::string& error);
    void CheckForRanking(const TKeptFolder& folder, std::vector<TShelvedRun>& runs,
                         const TScoreRanks& ranking);

    std::filesystem::path folder_;
    std::filesystem::path settingsFile_;
    TVerify verify_;
    std::function<void(const std::string&)> tell_;
    bool told_ = false;
    std::unordered_map<std::string, TKnown> known_;
    std::uint64_t listing_ = 0;
    int checks_ = 0;
    std::uint64_t bytesRead_ = 0;
};

} // namespace mirelvon
