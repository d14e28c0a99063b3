// The bits of one trivially copyable value read as another type of the same
// size. std::bit_cast is missing from older standard libraries (the
// WebAssembly toolchain's among them); the compilers' built-in that it is
// made of is there in all of ours.
#pragma once

namespace mirelvon {

template <class To, class From> constexpr To BitCast(const From& value) noexcept {
    static_assert(sizeof(To) == sizeof(From), "BitCast needs types of one size");
    return __builtin_bit_cast(To, value);
}

} // namespace mirelvon
