// Checked integer arithmetic. Game values (coordinates, speeds, time, score)
// never wrap silently: an overflow raises EIntOverflow, which the front end
// reports in a message box before the game goes on.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace mirelvon {

class EIntOverflow : public std::overflow_error {
  public:
    EIntOverflow() : std::overflow_error("Integer overflow") {}
};

// Narrows a 64-bit value to 32 bits, raising EIntOverflow when it does not fit.
inline std::int32_t Narrow32(std::int64_t v) {
    if (v < INT32_MIN || v > INT32_MAX) throw EIntOverflow();
    return static_cast<std::int32_t>(v);
}

inline std::int32_t CheckedAdd(std::int32_t a, std::int32_t b) {
    return Narrow32(std::int64_t{a} + b);
}
inline std::int32_t CheckedSub(std::int32_t a, std::int32_t b) {
    return Narrow32(std::int64_t{a} - b);
}
inline std::int32_t CheckedMul(std::int32_t a, std::int32_t b) {
    return Narrow32(std::int64_t{a} * b);
}

// 64-bit variants for the clock.
inline std::int64_t CheckedAdd64(std::int64_t a, std::int64_t b) {
    if ((b > 0 && a > INT64_MAX - b) || (b < 0 && a < INT64_MIN - b)) throw EIntOverflow();
    return a + b;
}
inline std::int64_t CheckedSub64(std::int64_t a, std::int64_t b) {
    if ((b < 0 && a > INT64_MAX + b) || (b > 0 && a < INT64_MIN + b)) throw EIntOverflow();
    return a - b;
}

// Integer division truncating towards zero (the language's own already does).
inline std::int32_t Div(std::int32_t a, std::int32_t b) {
    if (b == -1) return CheckedMul(a, -1);
    return a / b;
}

} // namespace mirelvon
