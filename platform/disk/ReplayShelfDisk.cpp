// The finished runs kept on disk.
#include "platform/disk/ReplayShelfDisk.h"

#include "platform/disk/ReplayFile.h"
#include "platform/disk/SettingsDisk.h"
#include "records/Variables.h"
#include "session/ReplayShelf.h"

#include <system_error>

namespace mirelvon {

namespace fs = std::filesystem;

void TDiskReplayShelf::RunRecorded(const TRunEnd&, const std::vector<std::uint8_t>& replay) {
    const std::string why = Keep(replay);
    if (why.empty() || told_) return;
    told_ = true;
    const std::u8string folder = folder_.u8string();
    if (tell_)
        tell_("The run could not be kept as a replay in " +
              std::string(folder.begin(), folder.end()) + ": " + why + ".");
}

std::vector<TShelvedRun> TDiskReplayShelf::List(std::error_code& ec, std::uint64_t& last) {
    // Only replays this copy reads are counted, trimmed or watched; anything
    // else in the folder is left alone.
    std::vector<TShelvedRun> runs;
    last = 0;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::uint64_t number = ShelfNumber(name);
        if (number == 0 || it->path().extension() != ".mrv") continue;
        last = std::max(last, number);
        std::vector<std::uint8_t> bytes;
        std::string error;
        if (!ReadReplayFile(it->path(), bytes, error)) continue;
        const TReplayReading r = ReadReplay(bytes);
        if (r.Ok) runs.push_back({name, number, r.Replay.Claim, r.Replay.Name});
    }
    return runs;
}

std::vector<TShelvedRun> TDiskReplayShelf::KeptRuns() {
    std::error_code ec;
    std::uint64_t last = 0;
    return List(ec, last);
}

bool TDiskReplayShelf::ReadKeptRun(const std::string& file, std::vector<std::uint8_t>& bytes) {
    std::string error;
    return ReadReplayFile(folder_ / file, bytes, error);
}

std::string TDiskReplayShelf::Keep(const std::vector<std::uint8_t>& replay) {
    const TReplayReading reading = ReadReplay(replay);
    if (!reading.Ok) return "the replay is damaged (" + reading.Error + ")";
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) return "its folder could not be made (" + ec.message() + ")";

    std::uint64_t last = 0;
    std::vector<TShelvedRun> runs = List(ec, last);
    if (ec) return "its folder could not be read (" + ec.message() + ")";

    const std::string name = ShelfFileName(last + 1, reading.Replay.Claim);
    const std::string why =
        WriteWholeFile(folder_ / name, std::string(replay.begin(), replay.end()));
    if (!why.empty()) return why;
    runs.push_back({name, last + 1, reading.Replay.Claim, reading.Replay.Name});
    for (const std::string& drop : RunsToDrop(runs, ScoreRanks))
        fs::remove(folder_ / drop, ec);
    return {};
}

} // namespace mirelvon
