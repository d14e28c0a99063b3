// A replay file read from the desktop's disk, as carefully as the settings
// file: only a regular file, never waited on, never read past 64 MiB (the
// replay's own limit then refuses it).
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
