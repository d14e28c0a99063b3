// xoshiro256** seeded through splitmix64; bounded draws by multiply-and-shift
// with rejection.
#include "core/GameRandom.h"

#include <stdexcept>

namespace mirelvon {

namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
} // namespace

void TGameRandom::Seed(std::uint64_t seed) {
    for (auto& s : state_) s = SplitMix(seed);
}

std::uint32_t TGameRandom::Next32() {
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

std::int32_t TGameRandom::Random(std::int32_t n) {
    if (n <= 0) throw std::invalid_argument("Random needs a positive range");
    // Multiply-and-shift with rejection (Lemire): uniform with no modulo
    // bias, and a division only in the rare case that needs the threshold.
    const std::uint32_t range = static_cast<std::uint32_t>(n);
    std::uint64_t m = std::uint64_t{Next32()} * range;
    std::uint32_t low = static_cast<std::uint32_t>(m);
    if (low < range) {
        const std::uint32_t threshold = (0u - range) % range;
        while (low < threshold) {
            m = std::uint64_t{Next32()} * range;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<std::int32_t>(m >> 32);
}

} // namespace mirelvon
