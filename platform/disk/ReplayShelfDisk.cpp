// The finished runs kept on disk.
#include "platform/disk/ReplayShelfDisk.h"

#include "records/Variables.h"
#include "session/ReplayShelf.h"

namespace mirelvon {

namespace {
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Numbers this high were planted, never reached by keeping runs: they give
// no next number, so a planted name cannot leave the numbering no room.
constexpr std::uint64_t HighestNumberFollowed = UINT64_MAX / 2;
} // namespace

void TDiskReplayShelf::RunRecorded(const TRunEnd&, const std::vector<std::uint8_t>& replay,
                                   const TScoreRanks& ranking) {
    const std::string why = Keep(replay, ranking, TRunCheck::Verified);
    if (why.empty() || told_) return;
    told_ = true;
    if (tell_)
        tell_("The run could not be kept as a replay in " + ShownPath(folder_) + ": " + why + ".");
}

bool TDiskReplayShelf::List(const TKeptFolder& folder, std::vector<TShelvedRun>& runs,
                            std::uint64_t& next, std::string& error) {
    std::vector<std::string> names;
    if (!folder.Names(names, error)) return false;
    ++listing_;
    std::uint64_t last = 0;
    for (const std::string& name : names) {
        // Names first: nothing is looked at that this copy would not name so.
        const std::uint64_t number = ShelfNumber(name);
        if (number <= HighestNumberFollowed) last = std::max(last, number);
        if (number == 0) continue;
        const auto was = known_.find(name);
        TReplayClaim named;
        std::uint64_t n = 0;
        if (was == known_.end() && !ParseShelfFileName(name, n, named)) continue;
        TFolderFile file;
        if (!folder.Look(name, file)) continue;
        if (was != known_.end() && was->second.File == file) {
            was->second.Listing = listing_; // the very file seen before
            continue;
        }
        if (was != known_.end() && !ParseShelfFileName(name, n, named)) continue;
        TKnown k{file, false, {}, listing_};
        std::string head, tail;
        if (file.Size <= ReplayMaxBytes &&
            folder.ReadHeadAndTail(file, ReplayHeadBytes, ReplayTailBytes, head, tail)) {
            bytesRead_ += head.size() + tail.size();
            const TReplayGlance g = GlanceReplay(Bytes(head), Bytes(tail), file.Size, named);
            if (g.Ok) {
                k.Ours = true;
                k.Run = {name, n, g.Claim, g.Name, TRunCheck::Unchecked};
            }
        }
        known_[name] = std::move(k);
    }
    // What is gone, or no longer a file of the player's, is forgotten.
    std::erase_if(known_, [&](const auto& entry) { return entry.second.Listing != listing_; });
    runs.reserve(known_.size());
    for (const auto& [name, k] : known_)
        if (k.Ours) runs.push_back(k.Run);
    next = last + 1;
    return true;
}

void TDiskReplayShelf::CheckForRanking(const TKeptFolder& folder, std::vector<TShelvedRun>& runs,
                                       const TScoreRanks& ranking) {
    CheckRunsOfRanking(runs, ranking, [&](const TShelvedRun& run) {
        TKnown& k = known_.at(run.File);
        std::string bytes;
        TRunCheck check = TRunCheck::Refused;
        ++checks_;
        if (folder.ReadWhole(k.File, bytes)) {
            bytesRead_ += bytes.size();
            // The whole file must tell what its end told, then play to it.
            const TReplayReading r = ReadReplay(Bytes(bytes));
            if (r.Ok && r.Replay.Claim == run.Claim && r.Replay.Name == run.Name && verify_ &&
                verify_(Bytes(bytes)))
                check = TRunCheck::Verified;
        }
        k.Run.Check = check;
        return check;
    });
}

std::vector<TShelvedRun> TDiskReplayShelf::KeptRuns(const TScoreRanks& ranking) {
    const TKeptFolder folder(folder_, settingsFile_);
    std::vector<TShelvedRun> runs;
    std::uint64_t next = 0;
    std::string error;
    if (!folder.Usable() || !List(folder, runs, next, error)) return {};
    CheckForRanking(folder, runs, ranking);
    return runs;
}

bool TDiskReplayShelf::ReadKeptRun(const std::string& file, std::vector<std::uint8_t>& bytes) {
    // Only a kept run listed before, while it is still that very file.
    const auto k = known_.find(file);
    if (k == known_.end() || !k->second.Ours) return false;
    const TKeptFolder folder(folder_, settingsFile_);
    TFolderFile now;
    std::string read;
    if (!folder.Usable() || !folder.Look(file, now) || !(now == k->second.File) ||
        !folder.ReadWhole(now, read))
        return false;
    bytesRead_ += read.size();
    bytes.assign(read.begin(), read.end());
    return true;
}

std::string TDiskReplayShelf::Keep(const std::vector<std::uint8_t>& replay,
                                   const TScoreRanks& ranking, TRunCheck check) {
    const TReplayReading reading = ReadReplay(replay);
    if (!reading.Ok) return "the replay is damaged (" + reading.Error + ")";
    const TKeptFolder folder(folder_, settingsFile_);
    if (!folder.Usable()) return folder.Refusal();

    std::vector<TShelvedRun> runs;
    std::uint64_t number = 0;
    std::string error;
    if (!List(folder, runs, number, error)) return "its folder could not be read (" + error + ")";

    // A name already there, whoever made it, is never replaced: the next
    // number is tried, as often as there are names.
    const std::string bytes(replay.begin(), replay.end());
    std::string name;
    for (std::size_t tries = 0;; ++tries, ++number) {
        name = ShelfFileName(number, reading.Replay.Claim);
        const TMadeFile made = folder.Make(name, bytes, error);
        if (made == TMadeFile::Made) break;
        if (made == TMadeFile::Failed) return error;
        if (tries > 1000000) return "no free name was found";
    }
    TKnown k;
    k.Ours = folder.Look(name, k.File);
    k.Run = {name, number, reading.Replay.Claim, reading.Replay.Name, check};
    if (k.Ours) {
        k.Listing = listing_;
        known_[name] = k;
        runs.push_back(k.Run);
    }
    CheckForRanking(folder, runs, ranking);
    for (const std::string& drop : RunsToDrop(runs, ranking)) {
        const auto d = known_.find(drop);
        if (d != known_.end() && folder.Remove(d->second.File)) known_.erase(d);
    }
    return {};
}

} // namespace mirelvon
