// A replay file read from the desktop's disk, as carefully as the settings
// file: only a regular file, never waited on, never read past 64 MiB (the
// replay's own limit then refuses it).
#pragma once

#include "session/ReplayFormat.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mirelvon {

// False, with the reason in `error`, when the file cannot be read.
bool ReadReplayFile(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes,
                    std::string& error);

// The replay named on the command line (`shown` as the player wrote it),
// for --verify: its bytes, or false with the line the program prints.
bool ReadReplayArgument(const std::filesystem::path& file, const std::string& shown,
                        std::vector<std::uint8_t>& bytes, std::string& message);
// For --replay: read as a replay too; false with the line the program
// prints when it is none this copy plays.
bool ReadReplayToWatch(const std::filesystem::path& file, const std::string& shown, TReplay& replay,
                       std::string& message);

} // namespace mirelvon
