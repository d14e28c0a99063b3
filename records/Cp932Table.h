// The double-byte characters of the Japanese ANSI code page (CP932) as code
// points, made once from a reference codec (scripts/make-cp932-table.py).
#pragma once

#include <cstdint>

namespace mirelvon {

// 60 lead bytes (0x81-0x9F, 0xE0-0xFC) by 188 trail bytes (0x40-0x7E,
// 0x80-0xFC); 0 where the pair names no character.
extern const std::uint16_t Cp932DoubleByte[60 * 188];

} // namespace mirelvon
