// zlib's raw deflate and inflate, lent to the reading of a run's link
// (session/ReplayLink.h, TRunUnpacker) on the desktop.
#pragma once

#include "session/ReplayLink.h"

#include <cstdint>
#include <span>
#include <vector>

namespace mirelvon {

// Raw deflate (no zlib or gzip header) unpacked into `bytes`, never past
// `most` of them; anything but Whole leaves `bytes` empty.
TUnpacking InflateRaw(std::span<const std::uint8_t> packed, std::size_t most,
                      std::vector<std::uint8_t>& bytes);

// `bytes` packed as raw deflate, for a run's link; empty when zlib fails.
std::vector<std::uint8_t> DeflateRaw(std::span<const std::uint8_t> bytes);

} // namespace mirelvon
