// Reading a replay file.
#include "platform/disk/ReplayFile.h"

#include "session/ReplayFormat.h"

#include <fstream>
#include <system_error>

namespace mirelvon {

bool ReadReplayFile(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes,
                    std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        error = "it is a folder";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "it cannot be opened";
        return false;
    }
    bytes.assign(ReplayMaxBytes + 1, 0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) {
        error = "it cannot be read";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

} // namespace mirelvon
