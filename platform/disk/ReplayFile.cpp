// Reading a replay file: the settings file's careful read, so a pipe, a
// device or a folder under a replay's name (in the replays folder, or given
// to --verify) is refused at once instead of being waited on or read.
#include "platform/disk/ReplayFile.h"

#include "platform/disk/RunLinkBytes.h"
#include "platform/disk/SettingsDisk.h"

#include <system_error>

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

TRunArgument DiskRunArgument(const std::filesystem::path& file, const std::string& shown) {
    TRunArgument argument;
    argument.Shown = shown;
    std::error_code ec;
    argument.FileThere =
        std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found;
    argument.ReadFile = [file](std::vector<std::uint8_t>& bytes, std::string& error) {
        return ReadReplayFile(file, bytes, error);
    };
    argument.Unpack = InflateRaw;
    return argument;
}

bool ReadReplayToWatch(const std::filesystem::path& file, const std::string& shown, TReplay& replay,
                       std::string& message) {
    return ReadRunToWatch(DiskRunArgument(file, shown), replay, message);
}

} // namespace mirelvon
