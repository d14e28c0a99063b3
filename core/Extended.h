// Extended: a portable 80-bit extended-precision float (1 sign bit, 15-bit
// exponent, 64-bit significand with explicit integer bit), rounding to nearest
// with ties to even after every operation, exactly as an x87 FPU set to
// 64-bit precision does. The layout geometry and the dot's trace are computed
// with it, so every machine draws the same layouts and traces the same pixels,
// whatever its own `long double` is.
//
// Only finite values are needed by the game; an operation whose result leaves
// the exponent range raises std::domain_error rather than producing inf/NaN.
// A result below the normal range becomes a correctly rounded subnormal, as
// the x87 delivers it with underflow masked.
#pragma once

#include <compare>
#include <cstdint>

namespace mirelvon {

class Extended {
  public:
    constexpr Extended() = default; // +0

    static Extended FromInt(std::int64_t v); // exact
    static Extended FromFloat(float v);      // exact (finite values)
    static Extended FromDouble(double v);    // exact (finite values)
    // Raw fields: biased exponent as in the x87 format (bias 16383), and the
    // significand with its explicit integer bit (bit 63). Infinities, NaNs and
    // unnormals raise std::domain_error; a pseudo-denormal reads as exponent 1.
    static Extended FromBits(bool negative, std::uint16_t biasedExponent,
                             std::uint64_t significand);

    friend Extended operator+(Extended a, Extended b);
    friend Extended operator-(Extended a, Extended b);
    friend Extended operator*(Extended a, Extended b);
    friend Extended operator/(Extended a, Extended b); // b == 0 raises std::domain_error
    Extended operator-() const;

    friend std::partial_ordering operator<=>(Extended a, Extended b);
    friend bool operator==(Extended a, Extended b);

    // Rounds to the nearest 32-bit float (ties to even), as storing an x87
    // register into a single-precision variable does.
    float ToFloat() const;
    double ToDouble() const; // round to nearest even

    bool Negative() const { return negative_; }
    bool IsZero() const { return significand_ == 0; }
    std::uint16_t BiasedExponent() const { return biasedExponent_; }
    std::uint64_t Significand() const { return significand_; }

  private:
    bool negative_ = false;
    std::uint16_t biasedExponent_ = 0;
    std::uint64_t significand_ = 0;
};

// Cuts towards zero. Raises EIntOverflow when the result does not fit 64 bits.
std::int64_t Trunc(Extended x);

// Rounds to the nearest integer, halves away from zero: Trunc(x + 0.5) for
// x >= 0, else Trunc(x - 0.5), the sum formed in extended precision.
std::int64_t RoundOff(Extended x);

} // namespace mirelvon
