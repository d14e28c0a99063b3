// The game's own pseudo-random source: the same sequence for the same seed on
// every processor and compiler (no std:: distribution, whose results differ
// between standard libraries), and Random(n) free of modulo bias.
#pragma once

#include "core/Interfaces.h"

#include <cstdint>

namespace mirelvon {

class TGameRandom final : public IRandom {
public:
    explicit TGameRandom(std::uint64_t seed = 0) { Seed(seed); }
    void Seed(std::uint64_t seed);
    std::int32_t Random(std::int32_t n) override;
    std::uint32_t Next32();

private:
    std::uint64_t state_[4] = {};
};

} // namespace mirelvon
