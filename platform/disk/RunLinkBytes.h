// A run's link (session/ReplayLink.h) given to the desktop program: its
// replay's bytes, unpacked with zlib when the link holds them deflated.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace mirelvon {

// False, with the reason in `error`, when the link holds no replay's bytes.
bool ReadRunLinkBytes(const std::string& link, std::vector<std::uint8_t>& bytes,
                      std::string& error);

// A replay named on the command line: a run's link when `argument` is one,
// else the file `file` (the argument as the system names files).
bool ReadRunOrFileBytes(const std::string& argument, const std::filesystem::path& file,
                        std::vector<std::uint8_t>& bytes, std::string& error);

// Raw deflate (no zlib or gzip header) unpacked, never past `most` bytes;
// false, with the reason in `error`, when it is damaged, cut short or larger.
bool InflateRaw(std::span<const std::uint8_t> packed, std::size_t most,
                std::vector<std::uint8_t>& bytes, std::string& error);

} // namespace mirelvon
