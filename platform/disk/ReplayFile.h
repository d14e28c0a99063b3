// A replay file read from the desktop's disk: at most one byte more than a
// replay may hold, so a huge file is refused without being read whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mirelvon {

// False, with the reason in `error`, when the file cannot be read.
bool ReadReplayFile(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes,
                    std::string& error);

} // namespace mirelvon
