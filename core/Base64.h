// Bytes as base64 text and back, in the two forms the game keeps: the
// standard one with padding (the runs a page keeps in its storage) and
// base64url without padding (the runs and challenges sent as links).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirelvon {

std::string Base64(std::span<const std::uint8_t> bytes);
// False when `text` is not padded standard base64.
bool FromBase64(std::string_view text, std::vector<std::uint8_t>& bytes);

std::string Base64Url(std::span<const std::uint8_t> bytes);
// False when `text` is not base64url without padding.
bool FromBase64Url(std::string_view text, std::vector<std::uint8_t>& bytes);

} // namespace mirelvon
