// zlib's raw inflate, lent to the reading of a run's link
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

} // namespace mirelvon
