// Reading a replay file: the settings file's careful read, so a pipe, a
// device or a folder under a replay's name (in the replays folder, or given
// to --verify) is refused at once instead of being waited on or read.
#include "platform/disk/ReplayFile.h"

#include "platform/disk/SettingsDisk.h"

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

} // namespace mirelvon
