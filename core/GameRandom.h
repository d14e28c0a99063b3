// The game's own pseudo-random source: the same sequence for the same seed on
// every processor and compiler (no std:: distribution, whose results differ
// between standard libraries), and Random(n) free of modulo bias.
//
// The draws are defined here, in the header, so that a builder holding the
// game's own source can have them inlined: a maze draws four numbers for
// every cell it carves.
#pragma once

#include "core/Interfaces.h"

#include <cstdint>

namespace mirelvon {

class TGameRandom final : public IRandom {
  public:
    explicit TGameRandom(std::uint64_t seed = 0) { Seed(seed); }
    void Seed(std::uint64_t seed);
    std::int32_t Random(std::int32_t n) override {
        if (n <= 0) ThrowNotPositive();
        // Multiply-and-shift with rejection (Lemire): uniform with no modulo
        // bias, and a division only in the rare case that needs the threshold.
        const std::uint32_t range = static_cast<std::uint32_t>(n);
        std::uint64_t m = std::uint64_t{Next32()} * range;
        std::uint32_t low = static_cast<std::uint32_t>(m);
        if (low < range) [[unlikely]] {
            const std::uint32_t threshold = (0u - range) % range;
            while (low < threshold) {
                m = std::uint64_t{Next32()} * range;
                low = static_cast<std::uint32_t>(m);
            }
        }
        return static_cast<std::int32_t>(m >> 32);
    }

    // xoshiro256**, the upper half of each 64-bit output.
    std::uint32_t Next32() {
        const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
        const std::uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = Rotl(state_[3], 45);
        return static_cast<std::uint32_t>(result >> 32);
    }

  private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    [[noreturn]] static void ThrowNotPositive();

    std::uint64_t state_[4] = {};
};

} // namespace mirelvon
