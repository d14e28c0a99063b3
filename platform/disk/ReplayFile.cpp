// Reading a replay file: the settings file's careful read, so a pipe, a
// device or a folder under a replay's name (in the replays folder, or given
// to --verify) is refused at once instead of being waited on or read.
#include "platform/disk/ReplayFile.h"

#include "platform/disk/RunLinkBytes.h"
#include "platform/disk/SettingsDisk.h"
#include "session/CommandLine.h"

#include <utility>

namespace mirelvon {

bool ReadReplayFile(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes,
                    std::string& error) {
    const TFileBytes got = ReadWholeFile(file);
    if (got.State == TReadState::Missing) {
        error = "there is no such file";
        return false;
    }
    if (got.State == TReadState::Failed) {
        error = got.Error;
        return false;
    }
    bytes.assign(got.Bytes.begin(), got.Bytes.end());
    return true;
}

bool ReadReplayArgument(const std::filesystem::path& file, const std::string& shown,
                        std::vector<std::uint8_t>& bytes, std::string& message) {
    std::string error;
    // A run's link from the page names no file: only its fragment counts.
    if (ReadRunOrFileBytes(shown, file, bytes, error)) return true;
    message = "mirelvon: cannot read " + QuotedArgument(shown) + ": " + error + "\n";
    return false;
}

bool ReadReplayToWatch(const std::filesystem::path& file, const std::string& shown, TReplay& replay,
                       std::string& message) {
    std::vector<std::uint8_t> bytes;
    if (!ReadReplayArgument(file, shown, bytes, message)) return false;
    TReplayReading reading = ReadReplay(bytes);
    if (!reading.Ok) {
        message = "mirelvon: " + QuotedArgument(shown) + ": " + reading.Error + "\n";
        return false;
    }
    replay = std::move(reading.Replay);
    return true;
}

} // namespace mirelvon
