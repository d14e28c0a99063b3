// A replay file read from the desktop's disk, as carefully as the settings
// file: only a regular file, never waited on, never read past 64 MiB (the
// replay's own limit then refuses it).
#pragma once

#include "session/ReplayFormat.h"
#include "session/RunArgument.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mirelvon {

// False, with the reason in `error`, when the file cannot be read.
bool ReadReplayFile(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes,
                    std::string& error);

// The replay named on the command line (`shown` as the player wrote it,
// `file` as the system names files), with this disk and zlib lent to
// session/RunArgument.h and session/RunVerdict.h (VerifyArgument).
TRunArgument DiskRunArgument(const std::filesystem::path& file, const std::string& shown);

// For --replay: read as a replay too; false with the line the program
// prints when it is none this copy plays.
bool ReadReplayToWatch(const std::filesystem::path& file, const std::string& shown, TReplay& replay,
                       std::string& message);

} // namespace mirelvon
