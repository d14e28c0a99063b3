// Extended: the 80-bit extended-precision arithmetic the layouts and the dot's
// trace are computed in, done in plain 64-bit integer arithmetic so that every
// machine rounds exactly as an x87 FPU at 64-bit precision does.
//
// Values are kept canonical: zero has exponent 0 and significand 0, a normal
// number has its integer bit (bit 63) set and a biased exponent 1..0x7FFE, and
// a result too small for the normal range becomes a correctly rounded
// subnormal (exponent 0, integer bit clear), as the x87 delivers it with its
// underflow exception masked.
#include "core/Extended.h"
#include "core/Arith.h"
#include "core/BitCast.h"

#include <bit>
#include <stdexcept>
#include <utility>

namespace mirelvon {
namespace {

constexpr std::int32_t Bias = 16383;
constexpr std::int32_t MaxBiased = 0x7FFE;
constexpr std::uint64_t TopBit = std::uint64_t{1} << 63;

// A finite non-zero value taken apart: sig * 2^(exp - Bias - 63), with bit 63
// of sig set. Subnormals are normalised here, so exp may drop below 1.
struct Parts {
    bool negative;
    std::int32_t exp;
    std::uint64_t sig;
};

Parts Unpack(Extended x) {
    std::int32_t exp = x.BiasedExponent();
    std::uint64_t sig = x.Significand();
    if (exp == 0) { // subnormal: bring the leading one up to bit 63
        const int n = std::countl_zero(sig);
        sig <<= n;
        exp = 1 - n;
    }
    return {x.Negative(), exp, sig};
}

Extended Zero(bool negative) {
    return Extended::FromBits(negative, 0, 0);
}

// Rounds hi:lo * 2^(exp - Bias - 63 - 64) to 64 significant bits, nearest with
// ties to even. hi must have bit 63 set; lo holds the bits below, where any
// inexactness beyond 64 extra bits has been jammed into bit 0. A result below
// the normal range is shifted into a subnormal before it is rounded, so it is
// rounded only once, as the hardware does.
Extended RoundPack(bool negative, std::int32_t exp, std::uint64_t hi, std::uint64_t lo) {
    if (exp < 1) {
        const std::int32_t s = 1 - exp;
        if (s >= 128) {
            lo = 1; // far below half of the smallest subnormal: pure sticky
            hi = 0;
        } else if (s >= 64) {
            const std::int32_t t = s - 64;
            const bool sticky = lo != 0 || (t > 0 && (hi << (64 - t)) != 0);
            lo = (hi >> t) | (sticky ? 1 : 0);
            hi = 0;
        } else {
            const bool sticky = (lo << (64 - s)) != 0;
            lo = (lo >> s) | (hi << (64 - s)) | (sticky ? 1 : 0);
            hi >>= s;
        }
        exp = 0;
    }
    if (lo > TopBit || (lo == TopBit && (hi & 1) != 0)) {
        ++hi;
        if (hi == 0) { // carried out of the significand: 1.111.. became 10.000..
            hi = TopBit;
            ++exp;
        } else if (exp == 0 && (hi & TopBit) != 0) {
            exp = 1; // a subnormal rounded up to the smallest normal number
        }
    }
    if (exp > MaxBiased) throw std::domain_error("Extended: result out of range");
    if (hi == 0) return Zero(negative);
    return Extended::FromBits(negative, static_cast<std::uint16_t>(exp), hi);
}

// The full 128-bit product of two 64-bit numbers, from 32-bit halves.
void Mul64(std::uint64_t a, std::uint64_t b, std::uint64_t& hi, std::uint64_t& lo) {
    const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
    const std::uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // The middle column cannot overflow: three 32-bit quantities.
    const std::uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    lo = (mid << 32) | (p00 & 0xFFFFFFFFu);
    hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
}

// Divides u1:u0 by v, where v has bit 63 set and u1 < v, so the quotient fits
// 64 bits. Long division in 32-bit digits (Knuth's algorithm D, two digits).
std::uint64_t Div128(std::uint64_t u1, std::uint64_t u0, std::uint64_t v, std::uint64_t& rem) {
    constexpr std::uint64_t b = std::uint64_t{1} << 32;
    const std::uint64_t vn1 = v >> 32, vn0 = v & 0xFFFFFFFFu;
    const std::uint64_t un1 = u0 >> 32, un0 = u0 & 0xFFFFFFFFu;

    std::uint64_t q1 = u1 / vn1;
    std::uint64_t rhat = u1 - q1 * vn1;
    while (q1 >= b || q1 * vn0 > ((rhat << 32) | un1)) {
        --q1;
        rhat += vn1;
        if (rhat >= b) break;
    }
    const std::uint64_t un21 = (u1 << 32) + un1 - q1 * v; // exact modulo 2^64

    std::uint64_t q0 = un21 / vn1;
    rhat = un21 - q0 * vn1;
    while (q0 >= b || q0 * vn0 > ((rhat << 32) | un0)) {
        --q0;
        rhat += vn1;
        if (rhat >= b) break;
    }
    rem = (un21 << 32) + un0 - q0 * v;
    return (q1 << 32) | q0;
}

// Rounds a finite extended value to a binary float format with `mantBits`
// significand bits (hidden bit included), smallest normal exponent `minExp`
// and `expBits` exponent bits, and returns that format's bit pattern.
std::uint64_t ToBinary(Extended x, int mantBits, int minExp, int expBits) {
    const std::uint64_t sign = x.Negative() ? std::uint64_t{1} << (mantBits - 1 + expBits) : 0;
    if (x.IsZero()) return sign;
    const Parts p = Unpack(x);
    const std::int32_t e = p.exp - Bias; // value = sig * 2^(e - 63)
    std::int32_t shift = 64 - mantBits;
    if (e < minExp) shift += minExp - e; // subnormal in the target format
    if (shift > 64) return sign;         // below half the smallest subnormal
    std::uint64_t m, rest;
    if (shift == 64) {
        m = 0;
        rest = p.sig;
    } else {
        m = p.sig >> shift;
        rest = p.sig << (64 - shift);
    }
    if (rest > TopBit || (rest == TopBit && (m & 1) != 0)) ++m;
    // value = m * 2^q. Adding m, hidden bit included, onto the exponent field
    // one below the true one yields the encoding, and also carries correctly
    // when rounding reaches the next power of two or lifts a subnormal into
    // the normal range; for a subnormal that field is 0.
    const std::int32_t q = e - 63 + shift;
    const std::int64_t expBias = (std::int64_t{1} << (expBits - 1)) - 1;
    const std::int64_t fieldBelow = q + (mantBits - 1) + expBias - 1;
    const std::int64_t field = fieldBelow + static_cast<std::int64_t>(m >> (mantBits - 1));
    if (field >= (std::int64_t{1} << expBits) - 1)
        throw std::domain_error("Extended: value out of range for the narrower format");
    const std::uint64_t bits = (static_cast<std::uint64_t>(fieldBelow) << (mantBits - 1)) + m;
    return sign | bits;
}

// Builds an extended value from a binary float format's fields (exact).
Extended FromBinary(bool negative, std::int32_t field, std::uint64_t frac, int mantBits, int minExp,
                    int maxField) {
    if (field == maxField) throw std::domain_error("Extended: infinity or NaN");
    std::int32_t e;
    std::uint64_t sig;
    if (field == 0) {
        if (frac == 0) return Zero(negative);
        e = minExp - (mantBits - 1);
        sig = frac;
    } else {
        e = field - (maxField >> 1);
        sig = frac | (std::uint64_t{1} << (mantBits - 1));
        e -= mantBits - 1;
    }
    // value = sig * 2^e; normalise the leading one to bit 63
    const int n = std::countl_zero(sig);
    return Extended::FromBits(negative, static_cast<std::uint16_t>(e + 63 - n + Bias), sig << n);
}

} // namespace

Extended Extended::FromBits(bool negative, std::uint16_t biasedExponent,
                            std::uint64_t significand) {
    if (biasedExponent > MaxBiased) throw std::domain_error("Extended: infinity or NaN");
    if (biasedExponent != 0 && (significand & TopBit) == 0)
        throw std::domain_error("Extended: unnormal encoding");
    Extended x;
    x.negative_ = negative;
    // A pseudo-denormal (integer bit set with exponent 0) means the same as
    // exponent 1, which is how the hardware reads it.
    x.biasedExponent_ =
        (biasedExponent == 0 && (significand & TopBit) != 0) ? std::uint16_t{1} : biasedExponent;
    x.significand_ = significand;
    return x;
}

Extended Extended::FromInt(std::int64_t v) {
    if (v == 0) return Extended();
    const bool negative = v < 0;
    const std::uint64_t mag =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    const int n = std::countl_zero(mag);
    Extended x;
    x.negative_ = negative;
    x.biasedExponent_ = static_cast<std::uint16_t>(Bias + 63 - n);
    x.significand_ = mag << n;
    return x;
}

Extended Extended::FromFloat(float v) {
    const std::uint32_t bits = BitCast<std::uint32_t>(v);
    return FromBinary((bits >> 31) != 0, static_cast<std::int32_t>((bits >> 23) & 0xFF),
                      bits & 0x7FFFFF, 24, -126, 0xFF);
}

Extended Extended::FromDouble(double v) {
    const std::uint64_t bits = BitCast<std::uint64_t>(v);
    return FromBinary((bits >> 63) != 0, static_cast<std::int32_t>((bits >> 52) & 0x7FF),
                      bits & 0xFFFFFFFFFFFFFu, 53, -1022, 0x7FF);
}

float Extended::ToFloat() const {
    return BitCast<float>(static_cast<std::uint32_t>(ToBinary(*this, 24, -126, 8)));
}

double Extended::ToDouble() const {
    return BitCast<double>(ToBinary(*this, 53, -1022, 11));
}

Extended Extended::operator-() const {
    Extended x = *this;
    x.negative_ = !x.negative_;
    return x;
}

Extended operator+(Extended a, Extended b) {
    if (b.IsZero()) {
        // -0 + -0 is -0; any other sum of zeros is +0 when rounding to nearest.
        if (a.IsZero()) return Zero(a.Negative() && b.Negative());
        return a;
    }
    if (a.IsZero()) return b;
    Parts x = Unpack(a), y = Unpack(b);
    if (y.exp > x.exp || (y.exp == x.exp && y.sig > x.sig)) std::swap(x, y); // |x| >= |y|
    const std::int32_t d = x.exp - y.exp;

    // y's significand aligned to x's, 64 more bits below, the rest jammed.
    std::uint64_t yhi, ylo;
    if (d == 0) {
        yhi = y.sig;
        ylo = 0;
    } else if (d < 64) {
        yhi = y.sig >> d;
        ylo = y.sig << (64 - d);
    } else if (d < 128) {
        const std::int32_t t = d - 64;
        yhi = 0;
        ylo = (y.sig >> t) | ((t > 0 && (y.sig << (64 - t)) != 0) ? 1 : 0);
    } else {
        yhi = 0;
        ylo = 1;
    }

    if (x.negative == y.negative) {
        std::uint64_t hi = x.sig + yhi;
        std::uint64_t lo = ylo;
        std::int32_t exp = x.exp;
        if (hi < x.sig) { // carry: shift right one, keeping the lost bit sticky
            lo = (lo >> 1) | (hi << 63) | (lo & 1);
            hi = (hi >> 1) | TopBit;
            ++exp;
        }
        return RoundPack(x.negative, exp, hi, lo);
    }

    // Magnitudes differ in sign: subtract the smaller from the larger. When y
    // was jammed (d >= 2) the difference loses at most one leading bit, so the
    // jammed bit stays far below the rounding position.
    std::uint64_t lo = std::uint64_t{0} - ylo;
    std::uint64_t hi = x.sig - yhi - (ylo != 0 ? 1 : 0);
    if (hi == 0 && lo == 0) return Extended(); // x - x is +0
    std::int32_t exp = x.exp;
    if (hi == 0) {
        hi = lo;
        lo = 0;
        exp -= 64;
    }
    const int n = std::countl_zero(hi);
    if (n > 0) {
        hi = (hi << n) | (lo >> (64 - n));
        lo <<= n;
        exp -= n;
    }
    return RoundPack(x.negative, exp, hi, lo);
}

Extended operator-(Extended a, Extended b) {
    return a + -b;
}

Extended operator*(Extended a, Extended b) {
    const bool negative = a.Negative() != b.Negative();
    if (a.IsZero() || b.IsZero()) return Zero(negative);
    const Parts x = Unpack(a), y = Unpack(b);
    std::uint64_t hi, lo;
    if ((x.sig & 0xFFFFFFFFu) == 0 && (y.sig & 0xFFFFFFFFu) == 0) {
        // Short significands (small integers, floats): one 32-bit product.
        hi = (x.sig >> 32) * (y.sig >> 32);
        lo = 0;
    } else {
        Mul64(x.sig, y.sig, hi, lo);
    }
    std::int32_t exp = x.exp + y.exp - Bias + 1;
    if ((hi & TopBit) == 0) { // product in [2^126, 2^127): one bit to normalise
        hi = (hi << 1) | (lo >> 63);
        lo <<= 1;
        --exp;
    }
    return RoundPack(negative, exp, hi, lo);
}

Extended operator/(Extended a, Extended b) {
    if (b.IsZero()) throw std::domain_error("Extended: division by zero");
    const bool negative = a.Negative() != b.Negative();
    if (a.IsZero()) return Zero(negative);
    const Parts x = Unpack(a), y = Unpack(b);
    std::uint64_t rem;
    std::uint64_t q;
    std::int32_t exp;
    if (x.sig >= y.sig) { // quotient of significands in [1, 2)
        q = Div128(x.sig >> 1, x.sig << 63, y.sig, rem);
        exp = x.exp - y.exp + Bias;
    } else { // in (1/2, 1)
        q = Div128(x.sig, 0, y.sig, rem);
        exp = x.exp - y.exp + Bias - 1;
    }
    // Only the side of half the remainder lies on matters, so a stand-in with
    // the same verdict rounds the same, even after shifting into a subnormal.
    // It is never exactly half: that would take a quotient of exactly 65
    // significant bits, and no ratio of two 64-bit significands has one.
    const std::uint64_t lo = rem == 0            ? 0
                             : rem > y.sig - rem ? 0xC000000000000000u
                                                 : 0x4000000000000000u;
    return RoundPack(negative, exp, q, lo);
}

std::partial_ordering operator<=>(Extended a, Extended b) {
    if (a.IsZero() && b.IsZero()) return std::partial_ordering::equivalent;
    const bool an = a.Negative() && !a.IsZero(), bn = b.Negative() && !b.IsZero();
    if (an != bn) return an ? std::partial_ordering::less : std::partial_ordering::greater;
    // Same sign: canonical encodings order like (exponent, significand).
    std::partial_ordering mag = std::partial_ordering::equivalent;
    if (a.BiasedExponent() != b.BiasedExponent())
        mag = a.BiasedExponent() < b.BiasedExponent() ? std::partial_ordering::less
                                                      : std::partial_ordering::greater;
    else if (a.Significand() != b.Significand())
        mag = a.Significand() < b.Significand() ? std::partial_ordering::less
                                                : std::partial_ordering::greater;
    if (!an) return mag;
    if (mag == std::partial_ordering::less) return std::partial_ordering::greater;
    if (mag == std::partial_ordering::greater) return std::partial_ordering::less;
    return mag;
}

bool operator==(Extended a, Extended b) {
    if (a.IsZero() && b.IsZero()) return true;
    return a.Negative() == b.Negative() && a.BiasedExponent() == b.BiasedExponent() &&
           a.Significand() == b.Significand();
}

std::int64_t Trunc(Extended x) {
    if (x.BiasedExponent() < Bias) return 0; // |x| < 1, subnormals and zero included
    const std::int32_t e = x.BiasedExponent() - Bias;
    const std::uint64_t sig = x.Significand();
    if (e >= 63) {
        // Only -2^63 itself fits at this size.
        if (e == 63 && x.Negative() && sig == TopBit) return INT64_MIN;
        throw EIntOverflow();
    }
    const std::uint64_t mag = sig >> (63 - e);
    return x.Negative() ? -static_cast<std::int64_t>(mag) : static_cast<std::int64_t>(mag);
}

std::int64_t RoundOff(Extended x) {
    // The trace calls this for every pixel, so the sum |x| + 0.5 is rounded
    // here directly on the significand; x - 0.5 for negative x is the mirror
    // image of it, as rounding to nearest is symmetric.
    const std::int32_t e = x.BiasedExponent() - Bias; // |x| in [2^e, 2^(e+1))
    const std::uint64_t sig = x.Significand();
    std::uint64_t mag;
    if (e <= -2) {
        // |x| < 0.5: the sum stays below 1, unless |x| is the largest value
        // below 0.5, whose sum 1 - 2^-65 ties to 1.
        mag = (e == -2 && sig == ~std::uint64_t{0}) ? 1 : 0;
    } else if (e == -1) {
        mag = 1; // |x| in [0.5, 1): the sum lies in [1, 1.5)
    } else if (e <= 61) {
        const std::uint64_t sum = sig + (std::uint64_t{1} << (62 - e)); // 0.5 at x's scale
        mag = sum >> (63 - e);
        // A carry out of the significand is worth 2^(e+1). Rounding the
        // 65-bit sum back to 64 bits cannot reach its integer part: after the
        // carry the bit worth 0.5 is zero, so the fraction stays below 1/2.
        if (sum < sig) mag += std::uint64_t{1} << (e + 1);
    } else {
        const Extended half = Extended::FromBits(false, Bias - 1, TopBit);
        return x.Negative() ? Trunc(x - half) : Trunc(x + half);
    }
    return x.Negative() ? -static_cast<std::int64_t>(mag) : static_cast<std::int64_t>(mag);
}

} // namespace mirelvon
