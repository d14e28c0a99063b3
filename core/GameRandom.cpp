// xoshiro256** seeded through splitmix64; the draws themselves are inline in
// the header.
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
} // namespace

void TGameRandom::Seed(std::uint64_t seed) {
    for (auto& s : state_)
        s = SplitMix(seed);
}

void TGameRandom::ThrowNotPositive() {
    throw std::invalid_argument("Random needs a positive range");
}

} // namespace mirelvon
