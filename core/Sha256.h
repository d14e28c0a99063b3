// SHA-256 of a run's bytes: the fingerprint by which a table of checked runs
// finds the same file sent twice, and by which a run is named wherever it
// travels.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace mirelvon {

std::array<std::uint8_t, 32> Sha256(std::span<const std::uint8_t> bytes);
// The digest in 64 lowercase hex digits.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

} // namespace mirelvon
