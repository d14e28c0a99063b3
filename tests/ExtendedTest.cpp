// Extended arithmetic: the known results the layouts and the trace rest on,
// sign and range handling, and, where this machine's long double is the x87
// 80-bit format, a seeded differential run demanding bit-identical results.
#include "core/Extended.h"
#include "core/Arith.h"
#include "core/BitCast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirelvon {
namespace {

// Checks the software Extended type twice over: against results worked out by hand, which run on
// every machine, and against the processor's own long double where that has a 64-bit significand.
// In the second part a seeded generator supplies operands, each operation is done both ways, and
// the check helpers return an empty string for agreement or a description of the difference, which
// the comparison loop counts and reports. An exception from Extended counts as agreement when the
// hardware result is not finite or, for integers, does not fit.
constexpr std::uint64_t TopBit = std::uint64_t{1} << 63;
constexpr int Bias = 16383;

Extended I(std::int64_t v) {
    return Extended::FromInt(v);
}

// m * 2^p, exactly (m != 0, the result within the normal range).
Extended Scaled(std::uint64_t m, int p, bool negative = false) {
    // Shifting out the n leading zeros puts the highest set bit at bit 63, and the exponent makes
    // up for the shift. Scaled(7, -1) has n = 61, so the significand is 7 << 61 and the exponent
    // Bias + 1, which is 1.75 * 2 = 3.5.
    const int n = std::countl_zero(m);
    return Extended::FromBits(negative, static_cast<std::uint16_t>(Bias + 63 - n + p), m << n);
}

// --- known results, on every machine ------------------------------------------

TEST(Extended, LaneMiddlesTruncateAsTheLayoutsNeed) {
    // 280/15 is a row spacing; 7 rows and a half land a hair below 140.
    const Extended d15 = I(280) / I(15);
    EXPECT_EQ(Trunc(I(7) * d15 + d15 / I(2)), 139);
    // 280/12 lands on or above 175 in extended, while double arithmetic
    // falls short: the same sums must not be done in double.
    const Extended d12 = I(280) / I(12);
    EXPECT_EQ(Trunc(I(7) * d12 + d12 / I(2)), 175);
#if FLT_EVAL_METHOD == 0
    // Each partial result is stored, so it is rounded to double on its own:
    // no compiler may fuse the product and the sum into one rounding.
    volatile double dd = 280.0 / 12.0;
    volatile double seven = 7 * dd, half = dd / 2;
    EXPECT_EQ(static_cast<std::int64_t>(seven + half), 174);
#endif
}

TEST(Extended, SingleStepsOfTheTraceRoundOffInExtended) {
    // 5/6 rounds down to the float 13981013 / 2^24. Three times that is 41943039 / 2^24, just
    // under 2.5, and needs 26 bits: extended keeps it and rounds to 2, whereas a product rounded
    // to float would become exactly 2.5 and round to 3.
    const float step = (I(5) / I(6)).ToFloat();
    EXPECT_EQ(BitCast<std::uint32_t>(step), 0x3F555555u); // 0.8333333
    const Extended three = I(3) * Extended::FromFloat(step);
    EXPECT_LT(three, I(5) / I(2)); // 2.4999999...
    EXPECT_EQ(RoundOff(three), 2);
    EXPECT_EQ(RoundOff(-three), -2);
    EXPECT_EQ(RoundOff(I(6) * Extended::FromFloat(step)), 5);
}

TEST(Extended, EncodingsOfKnownValues) {
    struct Case {
        Extended value;
        bool negative;
        std::uint16_t exponent;
        std::uint64_t significand;
    };
    // The thirds and the tenth show rounding in the 64th bit: 1/3 is AAAA... and ends in B. The
    // double 0.1 ends in D000 instead, since widening keeps the 53-bit value and adds no
    // precision. The smallest double subnormal becomes a normal number here, because the extended
    // exponent reaches much lower.
    const Case cases[] = {
        {I(1), false, 0x3FFF, TopBit},
        {I(-3), true, 0x4000, 0xC000000000000000u},
        {I(1) / I(3), false, 0x3FFD, 0xAAAAAAAAAAAAAAABu},
        {I(2) / I(3), false, 0x3FFE, 0xAAAAAAAAAAAAAAABu},
        {I(1) / I(10), false, 0x3FFB, 0xCCCCCCCCCCCCCCCDu},
        {I(INT64_MIN), true, 0x403E, TopBit},
        {I(INT64_MAX), false, 0x403D, 0xFFFFFFFFFFFFFFFEu},
        {Extended::FromDouble(0.1), false, 0x3FFB, 0xCCCCCCCCCCCCD000u},
        {Extended::FromFloat(-1.5f), true, 0x3FFF, 0xC000000000000000u},
        {Extended::FromDouble(std::numeric_limits<double>::denorm_min()), false, 0x3FFF - 1074,
         TopBit},
        {I(5) - I(5), false, 0, 0},
    };
    for (const Case& c : cases) {
        // The three parts are compared one by one because == on the values would let a zero of the
        // wrong sign pass.
        EXPECT_EQ(c.value.Negative(), c.negative);
        EXPECT_EQ(c.value.BiasedExponent(), c.exponent);
        EXPECT_EQ(c.value.Significand(), c.significand);
    }
}

TEST(Extended, ZerosCarrySignsAsInIeee) {
    // An integer has no negative zero, so one is made by negation. Since the two zeros compare
    // equal, the sign can only be checked through Negative().
    const Extended pz = I(0), nz = -I(0);
    EXPECT_TRUE(nz.Negative());
    EXPECT_FALSE((I(7) - I(7)).Negative());
    EXPECT_FALSE((pz + nz).Negative());
    EXPECT_TRUE((nz + nz).Negative());
    // Subtracting +0 is adding -0, so this is the sum of two negative zeros and stays negative; in
    // the sum above the signs differ, and rounding to nearest gives +0.
    EXPECT_TRUE((nz - pz).Negative());
    EXPECT_TRUE((I(-2) * pz).Negative());
    EXPECT_TRUE((pz / I(-2)).Negative());
    EXPECT_EQ(pz, nz);
    EXPECT_FALSE(pz < nz || nz < pz);
    EXPECT_EQ(Trunc(nz), 0);
    EXPECT_EQ(RoundOff(nz), 0);
}

TEST(Extended, ComparisonsOrderValuesNotEncodings) {
    // These two are direct neighbours: exponent fields 0 and 1 stand for the same scale, so the
    // values differ by one unit in the last place although both fields differ.
    const Extended smallestNormal = Extended::FromBits(false, 1, TopBit);
    const Extended largestSubnormal = Extended::FromBits(false, 0, TopBit - 1);
    const Extended ascending[] = {I(-1000),
                                  I(-1),
                                  -smallestNormal,
                                  -largestSubnormal,
                                  I(0),
                                  largestSubnormal,
                                  smallestNormal,
                                  I(1) / I(3),
                                  I(1),
                                  I(1000)};
    // Every pair is tried in both orders and against itself, so the list must stay strictly
    // ascending: the expected answers are just i < j and i == j. The negative half catches a
    // comparison that forgets to reverse the order of magnitudes.
    for (std::size_t i = 0; i < std::size(ascending); ++i)
        for (std::size_t j = 0; j < std::size(ascending); ++j) {
            EXPECT_EQ(ascending[i] < ascending[j], i < j) << i << " " << j;
            EXPECT_EQ(ascending[i] == ascending[j], i == j) << i << " " << j;
        }
}

TEST(Extended, ResultsOutsideTheRangeRaiseDomainError) {
    // The highest exponent field that still means a finite number, with every significand bit set;
    // 0x7FFF is kept for infinities and NaNs.
    const Extended largest = Extended::FromBits(false, 0x7FFE, ~std::uint64_t{0});
    EXPECT_THROW(largest * I(2), std::domain_error);
    EXPECT_THROW(largest + largest, std::domain_error);
    EXPECT_THROW(-largest - largest, std::domain_error);
    // Where the hardware would deliver an infinity or a NaN, Extended raises, so neither can come
    // out of an operation and spread through later sums.
    EXPECT_THROW(I(1) / I(0), std::domain_error);
    EXPECT_THROW(I(0) / -I(0), std::domain_error);
    EXPECT_THROW(Extended::FromBits(false, 0x7FFF, TopBit), std::domain_error);
    // A nonzero exponent field demands the top significand bit. The generators further down put
    // that bit back after altering a significand for this reason.
    EXPECT_THROW(Extended::FromBits(false, 5, 1), std::domain_error); // unnormal
    EXPECT_THROW(Extended::FromDouble(std::numeric_limits<double>::infinity()), std::domain_error);
    EXPECT_THROW(Extended::FromFloat(std::numeric_limits<float>::quiet_NaN()), std::domain_error);
    // 1e300 is an ordinary extended value; it is the narrowing to float that leaves the range.
    EXPECT_THROW(Extended::FromDouble(1e300).ToFloat(), std::domain_error);
    EXPECT_THROW(largest.ToDouble(), std::domain_error);
    // Just below the narrower format's rounding edge is still finite.
    EXPECT_EQ(Extended::FromDouble(static_cast<double>(FLT_MAX)).ToFloat(), FLT_MAX);
}

TEST(Extended, ResultsBelowTheNormalRangeBecomeRoundedSubnormals) {
    const Extended smallestNormal = Extended::FromBits(false, 1, TopBit);
    // Halving moves the significand one place right and the exponent field drops to 0. No set bit
    // is lost, so doubling returns the exact starting value.
    const Extended half = smallestNormal / I(2);
    EXPECT_EQ(half.BiasedExponent(), 0);
    EXPECT_EQ(half.Significand(), TopBit >> 1);
    EXPECT_EQ(half * I(2), smallestNormal);
    // The smallest subnormal halved is a tie with zero: even wins.
    const Extended tiny = Extended::FromBits(false, 0, 1);
    EXPECT_TRUE((tiny / I(2)).IsZero());
    // The product 3 is exact, and 1.5 lies midway between the subnormals 1 and 2, so the even one
    // is taken.
    EXPECT_EQ((tiny * I(3) / I(2)).Significand(), 2u); // 1.5 rounds to 2
    // A quarter of the smallest subnormal rounds to zero, and that zero must keep the sign.
    EXPECT_TRUE((-tiny / I(4)).Negative());
    // A pseudo-denormal reads as the smallest normal number.
    EXPECT_EQ(Extended::FromBits(false, 0, TopBit), smallestNormal);
}

TEST(Extended, TruncAndRoundOffCoverTheInt64Range) {
    EXPECT_EQ(Trunc(I(INT64_MIN)), INT64_MIN);
    EXPECT_EQ(Trunc(I(INT64_MAX)), INT64_MAX);
    // 2^63 is one more than the largest int64, while -2^63 above still fits: the range is not
    // symmetric.
    EXPECT_THROW(Trunc(Scaled(1, 63)), EIntOverflow);
    EXPECT_THROW(Trunc(Scaled(TopBit + 1, 0, true)), EIntOverflow); // -2^63 - 1
    EXPECT_EQ(Trunc(Scaled(7, -1, true)), -3);                      // -3.5
    // RoundOff behaves as adding half in the direction of the sign and then truncating: -3.5 - 0.5
    // = -4.
    EXPECT_EQ(RoundOff(Scaled(7, -1, true)), -4);                   // halves away from zero
    EXPECT_EQ(RoundOff(Scaled(5, -1)), 3);
    // The largest extended below 0.5, plus 0.5, rounds up to 1 in extended.
    const Extended belowHalf = Extended::FromBits(false, Bias - 2, ~std::uint64_t{0});
    EXPECT_LT(belowHalf, Scaled(1, -1));
    EXPECT_EQ(RoundOff(belowHalf), 1);
    EXPECT_EQ(RoundOff(-belowHalf), -1);
    // 2^62 - 0.5 needs 64 bits; +0.5 makes exactly 2^62.
    EXPECT_EQ(RoundOff(Scaled((std::uint64_t{1} << 63) - 1, -1)), std::int64_t{1} << 62);
    EXPECT_EQ(RoundOff(I(INT64_MIN)), INT64_MIN); // -2^63 - 0.5 ties back to -2^63
    // The sum is cut back to 2^63 - 1, so the half does not push the largest int64 out of range.
    EXPECT_EQ(RoundOff(I(INT64_MAX)), INT64_MAX); // 2^63 - 0.5 is exact
    EXPECT_THROW(RoundOff(Scaled(~std::uint64_t{0}, -1)), EIntOverflow); // that plus 0.5
}

TEST(Extended, ToFloatAndToDoubleRoundTiesToEven) {
    // Floats are 2 apart here, so 2^24 + 1 and 2^24 + 3 are both ties; the even neighbour is below
    // in the first case and above in the second.
    EXPECT_EQ(I((1 << 24) + 1).ToFloat(), 16777216.0f);
    EXPECT_EQ(I((1 << 24) + 3).ToFloat(), 16777220.0f);
    EXPECT_EQ(I((std::int64_t{1} << 53) + 1).ToDouble(), 9007199254740992.0);
    EXPECT_EQ(I((std::int64_t{1} << 53) + 3).ToDouble(), 9007199254740996.0);
    EXPECT_EQ(I(-((std::int64_t{1} << 53) + 5)).ToDouble(), -9007199254740996.0);
    EXPECT_EQ((I(1) / I(3)).ToDouble(), 1.0 / 3.0);
    const Extended minFloatSubnormal =
        Extended::FromFloat(std::numeric_limits<float>::denorm_min());
    EXPECT_EQ((minFloatSubnormal / I(2)).ToFloat(), 0.0f); // tie with zero
    // Three quarters of the smallest float subnormal is nearer to that subnormal than to zero, so
    // it rounds up.
    EXPECT_EQ((minFloatSubnormal * I(3) / I(4)).ToFloat(),
              std::numeric_limits<float>::denorm_min());
}

// --- differential run against the x87 -----------------------------------------

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64

long double ToX87(Extended e) {
    // Only ten bytes carry the value: eight of significand, then two of sign and exponent, low
    // byte first. A long double takes up more room than that, and the rest stays zero.
    unsigned char b[sizeof(long double)] = {};
    const std::uint64_t m = e.Significand();
    // The sign sits in bit 15, above the 15 bits of the exponent.
    const std::uint16_t se =
        static_cast<std::uint16_t>(e.BiasedExponent() | (e.Negative() ? 0x8000 : 0));
    std::memcpy(b, &m, 8);
    std::memcpy(b + 8, &se, 2);
    long double v;
    std::memcpy(&v, b, sizeof v);
    return v;
}

// Compares the encoding rather than the value, so +0 and -0 count as different. It stops after ten
// bytes because the padding behind them in a long double has no defined content.
bool SameBytes(Extended e, long double v) {
    const long double mine = ToX87(e);
    return std::memcmp(&mine, &v, 10) == 0;
}

// Prints sign and exponent, then the significand from its highest byte, so it reads like the
// constants in the tests above; 21 digits are enough to identify a 64-bit significand.
std::string Show(long double v) {
    unsigned char b[10];
    std::memcpy(b, &v, 10);
    char s[64];
    std::snprintf(s, sizeof s, "%02x%02x:%02x%02x%02x%02x%02x%02x%02x%02x (%.21Lg)", b[9], b[8],
                  b[7], b[6], b[5], b[4], b[3], b[2], b[1], b[0], v);
    return s;
}

// Operands: random significands over wide exponent ranges, integers of every
// length, and a pool of edges (ties, neighbours of powers of two, repeating
// fractions, int64 limits, subnormals, the ends of the range).
class Operands {
  public:
    // The edge pool uses no random numbers, so it is the same for every seed.
    explicit Operands(std::uint64_t seed) : rng_(seed) { BuildEdges(); }

    std::uint64_t Bits() { return rng_(); }
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Coin() { return (rng_() & 1) != 0; }

    // Every branch sets the top bit, so the result is valid with any nonzero exponent field. The
    // shaped cases are there because uniformly random bits would hardly ever tie or carry through
    // the whole significand.
    std::uint64_t Significand() {
        switch (Uniform(0, 6)) {
        case 0: // few significant bits: products and sums that tie
            return TopBit | (Bits() >> Uniform(1, 63) << Uniform(0, 62));
        case 1:
            return TopBit | (Bits() & 0xFFFFFFFFFF000000u); // a float's or double's width
        case 2:
            // All ones carries into the next power of two at the slightest increase; the other
            // choice lies at most three units above a power of two.
            return Coin() ? ~std::uint64_t{0} : TopBit | Uniform(0, 3);
        case 3: // one or two bits beside the leading one
            return TopBit | std::uint64_t{1} << Uniform(0, 62) | std::uint64_t{Coin()};
        default:
            return TopBit | Bits();
        }
    }

    Extended WithExponent(int biased) {
        // Exponents of 0 and below continue the scale downwards: the significand moves right by 1
        // - biased places, one place for 0. From -63 down the shift would be 64 or more, which C++
        // leaves undefined, so the smallest subnormal is used.
        if (biased <= 0) { // subnormal
            const int s = 1 - biased;
            const std::uint64_t sig = s >= 64 ? 1 : Significand() >> s;
            return Extended::FromBits(Coin(), 0, sig == 0 ? 1 : sig);
        }
        return Extended::FromBits(Coin(), static_cast<std::uint16_t>(biased), Significand());
    }

    Extended Integer() {
        // Picking the bit length first makes small integers as frequent as large ones. A length of
        // 64 needs its own branch because 1 << 64 is undefined, and it is the only length that can
        // give a negative number.
        const int bits = Uniform(1, 64);
        const std::uint64_t m = bits == 64 ? Bits() : Bits() & ((std::uint64_t{1} << bits) - 1);
        return I(static_cast<std::int64_t>(m));
    }

    Extended Edge() {
        const Extended e = edges_[static_cast<std::size_t>(Uniform(0, int(edges_.size()) - 1))];
        return Coin() ? -e : e;
    }

    // Four cases in ten stay within 80 powers of two of 1, where operands interact; two draw
    // integers, two draw edges, and one each covers the whole range and its lowest end.
    Extended Any() {
        switch (Uniform(0, 9)) {
        case 0:
            return WithExponent(Uniform(-70, 0x7FFE));
        case 1:
            return WithExponent(Uniform(-70, 80));
        case 2:
        case 3:
            return Integer();
        case 4:
        case 5:
            return Edge();
        default:
            return WithExponent(Bias + Uniform(-80, 80));
        }
    }

    // A partner for a sum: near a in exponent and often in significand too, of
    // either sign, so that ties, carries and cancellations come up often.
    Extended Near(Extended a) {
        // Zero has no neighbourhood to aim at, and one partner in five is unrelated anyway.
        if (a.IsZero() || Uniform(0, 4) == 0) return Any();
        // A subnormal counts as exponent 1, the scale it really has.
        const int exp = a.BiasedExponent() == 0 ? 1 : a.BiasedExponent();
        // Mostly the exponents differ by 0 to 3, where sums cancel or carry, or by 62 to 65, where
        // the smaller operand falls around the last kept bit of the larger and decides the
        // rounding. A quarter of the draws take any distance up to 140.
        const int d = Uniform(0, 3) == 0 ? Uniform(0, 140) : Uniform(0, 3) + 62 * Uniform(0, 1);
        const int target = Coin() ? exp - d : exp + d;
        if (target <= 0 || target > 0x7FFE) return WithExponent(std::clamp(target, -70, 0x7FFE));
        std::uint64_t sig = Significand();
        if (Coin()) {
            // A difference of random length leaves the two significands with a shared beginning,
            // so a subtraction cancels a varying number of leading bits. The sum may wrap or lose
            // its top bit, which is then set again.
            const std::uint64_t delta = Bits() >> Uniform(0, 63);
            sig = Coin() ? a.Significand() + delta : a.Significand() - delta;
            sig |= TopBit;
        }
        return Extended::FromBits(Coin(), static_cast<std::uint16_t>(target), sig);
    }

    // A pair whose product (or quotient) lands at an end of the range.
    std::pair<Extended, Extended> AtRangeEnd(bool quotient) {
        for (;;) {
            // The target is the exponent field the result should get, from far below the
            // subnormals to just past the largest finite one.
            const int target = Coin() ? Uniform(-70, 4) : Uniform(0x7FFE - 3, 0x7FFE + 2);
            const int ea = Uniform(1, 0x7FFE);
            // product: ea + eb - Bias; quotient: ea - eb + Bias
            const int eb = quotient ? ea + Bias - target : target + Bias - ea;
            // Draws again when no valid second exponent exists. For a product with target 0, ea =
            // 20000 would need eb = -3617 and is dropped, while ea = 10000 gives eb = 6383.
            if (eb < 1 || eb > 0x7FFE) continue;
            return {WithExponent(ea), WithExponent(eb)};
        }
    }

    // A product that lands a few bits into the subnormal range just beside a
    // tie, decided only by its lowest bits: (2^63 + c)(2^63 + e) with c + e
    // near 2^(s-1) and c * e small.
    std::pair<Extended, Extended> SubnormalNearTie() {
        // The result must move s places right to become subnormal. With s = 4, c = 3 and e = 5 the
        // upper part is 2^63 + 8, an exact tie once shifted, and only c * e = 15 far below shows
        // that it must round up. Rounding to 64 bits first and shifting afterwards would lose
        // that.
        const int s = Uniform(1, 63);
        const std::uint64_t c = static_cast<std::uint64_t>(Uniform(1, 3));
        // For small s the difference can fall below zero and wrap; the mask clears the top bit,
        // which is set again when the operand is built.
        const std::uint64_t e = ((std::uint64_t{1} << (s - 1)) - c + Uniform(-1, 1)) & (TopBit - 1);
        const int ea = Uniform(1, Bias);
        // Solves ea + eb - Bias = 1 - s for the second exponent. If none is left in the normal
        // range, a pair at the ends of the range takes its place.
        const int eb = 1 - s + Bias - ea;
        if (eb < 1) return AtRangeEnd(false);
        return {Extended::FromBits(Coin(), static_cast<std::uint16_t>(ea), TopBit | c),
                Extended::FromBits(Coin(), static_cast<std::uint16_t>(eb), TopBit | e)};
    }

  private:
    void Add(Extended e) { edges_.push_back(e); }

    void BuildEdges() {
        for (int k = 0; k <= 20; ++k) {
            Add(I(k));
            Add(Scaled(2 * std::uint64_t(k) + 1, -1)); // k + 1/2
        }
        // Each power of two comes with both direct neighbours. The lower one has the next smaller
        // exponent and all bits set, since the spacing halves below a power of two.
        for (int p = -70; p <= 70; ++p) {
            Add(Scaled(1, p));
            Add(Extended::FromBits(false, static_cast<std::uint16_t>(Bias + p), TopBit + 1));
            Add(Extended::FromBits(false, static_cast<std::uint16_t>(Bias + p - 1),
                                   ~std::uint64_t{0}));
        }
        for (int k : {3, 5, 6, 7, 9, 10, 12, 15, 100}) {
            Add(I(1) / I(k));
            Add(I(2) / I(k));
            Add(I(280) / I(k));
            Add(I(540) / I(k));
            // Fractions passed through float or double carry that format's rounding error, as a
            // stored step does in the trace test above.
            Add(Extended::FromFloat((I(5) / I(k)).ToFloat()));
            Add(Extended::FromDouble((I(1) / I(k)).ToDouble()));
        }
        for (std::int64_t v :
             {INT64_MAX, INT64_MIN, INT64_MAX - 1, INT64_MIN + 1, std::int64_t{1} << 62,
              (std::int64_t{1} << 53) + 1, std::int64_t{(1 << 24) + 1}, std::int64_t{INT32_MAX}}) {
            Add(I(v));
        }
        Add(Scaled(TopBit + 1, 0));                                // 2^63 + 1
        Add(Scaled(TopBit + 1, 1));                                // 2^64 + 2
        Add(Scaled((TopBit - 1) << 1 | 1, -1));                    // 2^63 - 1/2
        Add(Extended::FromBits(false, 1, TopBit));                 // smallest normal
        Add(Extended::FromBits(false, 0, TopBit - 1));             // largest subnormal
        Add(Extended::FromBits(false, 0, 1));                      // smallest subnormal
        Add(Extended::FromBits(false, 0x7FFE, ~std::uint64_t{0})); // largest
        Add(Extended::FromBits(false, 0x7FFE, TopBit));
        for (double d : {DBL_MAX, DBL_MIN, std::numeric_limits<double>::denorm_min(),
                         static_cast<double>(FLT_MAX), static_cast<double>(FLT_MIN),
                         static_cast<double>(std::numeric_limits<float>::denorm_min())}) {
            const Extended e = Extended::FromDouble(d);
            Add(e);
            // Neighbours and the rounding edges a half unit away.
            Add(Extended::FromBits(false, e.BiasedExponent(), e.Significand() + 1));
            // A double drops the low 11 bits of the significand and a float the low 40, so bit 10
            // (0x400) is half a unit of a double and bit 39 (0x8000000000) half a unit of a float.
            // The 40 ones on the next line stay just short of a full float unit.
            Add(Extended::FromBits(false, e.BiasedExponent(), e.Significand() | 0x400));
            Add(Extended::FromBits(false, e.BiasedExponent(), e.Significand() | 0x8000000000));
            Add(Extended::FromBits(false, e.BiasedExponent(), e.Significand() | 0xFFFFFFFFFF));
            Add(Extended::FromBits(false, static_cast<std::uint16_t>(e.BiasedExponent() - 1),
                                   ~std::uint64_t{0}));
        }
    }

    // The raw numbers are fixed by the C++ standard for a given seed, but the uniform distribution
    // and the order in which function arguments are evaluated are not, so another compiler or
    // library may see other operands.
    std::mt19937_64 rng_;
    std::vector<Extended> edges_;
};

// Runs `count` cases, each returning an empty string when ours and the x87
// agree, else a description; reports the first few differences.
void Compare(const char* what, int count, const std::function<std::string(int)>& one) {
    int failures = 0;
    // The operands depend on all draws before them, so a reported case can only be repeated by
    // running the loop from the start.
    for (int i = 0; i < count; ++i) {
        const std::string diff = one(i);
        if (diff.empty()) continue;
        // Only the first eight differences are printed, but all are counted, so a broken operation
        // does not flood the log with hundreds of thousands of lines.
        if (++failures <= 8) ADD_FAILURE() << what << " case " << i << ": " << diff;
    }
    EXPECT_EQ(failures, 0) << what << ": " << failures << " of " << count << " differ";
}

// Compares an extended result, or its refusal, with the x87's; `operands`
// describes the case, and is only called when they differ.
template <class Mine, class Describe>
std::string Check(Mine mine, long double x87, Describe operands) {
    Extended r;
    try {
        // The operation arrives as a callable so that it runs inside this try; evaluated at the
        // call site, its exception would escape.
        r = mine();
    } catch (const std::domain_error&) {
        // Raising agrees with an infinity and with a NaN alike, since Extended has one error for
        // both.
        return std::isfinite(x87) ? operands() + " raised, x87 gave " + Show(x87) : "";
    }
    if (!std::isfinite(x87)) return operands() + " gave " + Show(ToX87(r)) + ", x87 overflowed";
    if (SameBytes(r, x87)) return "";
    return operands() + " gave " + Show(ToX87(r)) + ", x87 " + Show(x87);
}

// Compares an integer result, or its overflow, with the x87's truncation.
std::string CheckInt(std::int64_t (*mine)(Extended), Extended x, long double sumOnX87) {
    // The lower limit is included and the upper one is not, as in int64 itself. The flag is tested
    // before the cast below, because converting a value outside the range is undefined.
    const bool fits = sumOnX87 >= -0x1p63L && sumOnX87 < 0x1p63L;
    try {
        const std::int64_t r = mine(x);
        if (fits && r == static_cast<std::int64_t>(sumOnX87)) return "";
        return Show(ToX87(x)) + " gave " + std::to_string(r);
    } catch (const EIntOverflow&) {
        return fits ? Show(ToX87(x)) + " overflowed" : "";
    }
}

constexpr int PerOperation = 300000;

class ExtendedX87 : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reference must round to 64 bits, not 53.
        volatile long double one = 1, tiny = 0x1p-63L;
        ASSERT_NE(one + tiny, one) << "x87 precision control is not set to 64 bits";
    }
    // The test framework builds a new fixture for each test, so each starts from the same seed
    // whichever tests run before it.
    Operands ops{20240611};
};

TEST_F(ExtendedX87, SumsAndDifferencesMatchBitForBit) {
    for (const bool subtract : {false, true}) {
        Compare(subtract ? "sub" : "add", PerOperation, [&](int i) {
            const Extended a = ops.Any();
            // b is drawn in a statement of its own after a, which it may depend on; every fourth
            // partner is unrelated.
            const Extended b = i % 4 == 0 ? ops.Any() : ops.Near(a);
            const long double la = ToX87(a), lb = ToX87(b);
            const auto what = [&] { return Show(la) + (subtract ? " - " : " + ") + Show(lb); };
            return subtract ? Check([&] { return a - b; }, la - lb, what)
                            : Check([&] { return a + b; }, la + lb, what);
        });
    }
}

TEST_F(ExtendedX87, ProductsAndQuotientsMatchBitForBit) {
    for (const bool divide : {false, true}) {
        Compare(divide ? "div" : "mul", PerOperation, [&](int i) {
            // One case in five aims at the ends of the range and, for products, another at
            // subnormal ties, which freely drawn operands would rarely reach. The braces of the
            // pair fix the order of its two draws.
            const auto pair = i % 5 == 0              ? ops.AtRangeEnd(divide)
                              : i % 5 == 1 && !divide ? ops.SubnormalNearTie()
                                                      : std::pair{ops.Any(), ops.Any()};
            const Extended a = pair.first, b = pair.second;
            const long double la = ToX87(a), lb = ToX87(b);
            const auto what = [&] { return Show(la) + (divide ? " / " : " * ") + Show(lb); };
            return divide ? Check([&] { return a / b; }, la / lb, what)
                          : Check([&] { return a * b; }, la * lb, what);
        });
    }
}

TEST_F(ExtendedX87, NegationAndComparisonsMatch) {
    Compare("neg and compare", PerOperation, [&](int i) {
        const Extended a = ops.Any();
        // A third of the pairs are identical, since equality would hardly ever come up between
        // independent draws.
        const Extended b = i % 3 == 0 ? a : i % 3 == 1 ? ops.Near(a) : ops.Any();
        const long double la = ToX87(a), lb = ToX87(b);
        if (!SameBytes(-a, -la)) return "-" + Show(la);
        if ((a < b) != (la < lb) || (a == b) != (la == lb) || (a > b) != (la > lb) ||
            (a <= b) != (la <= lb))
            return "compare " + Show(la) + " with " + Show(lb);
        return std::string();
    });
}

TEST_F(ExtendedX87, ConversionsFromIntFloatAndDoubleAreExact) {
    Compare("FromInt", PerOperation, [&](int i) {
        // Shifting a signed value right copies its sign, so this yields numbers of every length
        // and of both signs.
        std::int64_t v = static_cast<std::int64_t>(ops.Bits()) >> ops.Uniform(0, 63);
        if (i % 1000 == 0) v = i % 2000 == 0 ? INT64_MIN : INT64_MAX;
        return SameBytes(I(v), static_cast<long double>(v)) ? "" : std::to_string(v);
    });
    Compare("FromFloat", PerOperation, [&](int) {
        std::uint32_t bits = static_cast<std::uint32_t>(ops.Bits());
        // Clearing the lowest exponent bit turns the field 255 into 254, the largest finite one;
        // the other bits stay random. The double case below does the same with 2047.
        if ((bits & 0x7F800000u) == 0x7F800000u) bits &= ~0x00800000u; // no inf/NaN
        const float f = BitCast<float>(bits);
        return SameBytes(Extended::FromFloat(f), static_cast<long double>(f)) ? ""
                                                                              : std::to_string(f);
    });
    Compare("FromDouble", PerOperation, [&](int) {
        std::uint64_t bits = ops.Bits();
        if ((bits >> 52 & 0x7FF) == 0x7FF) bits &= ~(std::uint64_t{1} << 52);
        const double d = BitCast<double>(bits);
        return SameBytes(Extended::FromDouble(d), static_cast<long double>(d)) ? ""
                                                                               : std::to_string(d);
    });
}

TEST_F(ExtendedX87, ConversionsToFloatAndDoubleRoundAsAStore) {
    const auto narrowing = [&](int i, int minExp, int maxExp) {
        if (i % 4 == 0) return ops.Any();
        if (i % 4 == 1) { // a tie or its neighbours in the narrower format
            // The exponents run from well below the narrower format's subnormals to one above its
            // largest, so rounding to zero and overflow both occur.
            const Extended e = ops.WithExponent(Bias + ops.Uniform(minExp - 70, maxExp + 1));
            const int cut = ops.Uniform(11, 63);
            // Clears everything below bit cut and sets the bit just under it, an exact tie if the
            // format ends there. That is cut 11 for a normal double and 40 for a normal float;
            // larger cuts fit subnormals, which keep fewer bits. The next line moves some of them
            // one unit off the tie.
            std::uint64_t sig = (e.Significand() >> cut << cut) | (std::uint64_t{1} << (cut - 1));
            sig += static_cast<std::uint64_t>(ops.Uniform(-1, 1));
            if (e.BiasedExponent() != 0) sig |= TopBit;
            return Extended::FromBits(e.Negative(), e.BiasedExponent(), sig == 0 ? 1 : sig);
        }
        return ops.WithExponent(Bias + ops.Uniform(minExp - 70, maxExp + 1));
    };
    Compare("ToFloat", PerOperation, [&](int i) {
        const Extended e = narrowing(i, -126, 127);
        const float x87 = static_cast<float>(ToX87(e));
        try {
            const float mine = e.ToFloat();
            // Comparing bit patterns also catches a zero that lost its sign.
            if (std::isfinite(x87) && BitCast<std::uint32_t>(mine) == BitCast<std::uint32_t>(x87))
                return std::string();
            return Show(ToX87(e)) + " gave " + std::to_string(mine);
        } catch (const std::domain_error&) {
            return std::isfinite(x87) ? Show(ToX87(e)) + " raised" : std::string();
        }
    });
    Compare("ToDouble", PerOperation, [&](int i) {
        const Extended e = narrowing(i, -1022, 1023);
        const double x87 = static_cast<double>(ToX87(e));
        try {
            const double mine = e.ToDouble();
            if (std::isfinite(x87) && BitCast<std::uint64_t>(mine) == BitCast<std::uint64_t>(x87))
                return std::string();
            return Show(ToX87(e)) + " gave " + std::to_string(mine);
        } catch (const std::domain_error&) {
            return std::isfinite(x87) ? Show(ToX87(e)) + " raised" : std::string();
        }
    });
}

TEST_F(ExtendedX87, TruncAndRoundOffMatch) {
    const auto integral = [&](int i) {
        switch (i % 4) {
        case 0:
            return ops.Any();
        case 1: { // n + 1/2 and its neighbours, for ties in RoundOff
            const int bits = ops.Uniform(1, 63);
            // With at most 63 bits in n, 2n + 1 still fits in 64 bits and is never zero, as Scaled
            // requires.
            const std::uint64_t n = ops.Bits() >> (64 - bits);
            const Extended h = Scaled(2 * n + 1, -1, ops.Coin());
            const std::uint64_t sig =
                h.Significand() + static_cast<std::uint64_t>(ops.Uniform(-1, 1));
            // Stepping by one can wrap all ones to zero or take a power of two below the top bit;
            // the encoding would then be invalid, so the tie itself is used.
            return (sig & TopBit) == 0 ? h
                                       : Extended::FromBits(h.Negative(), h.BiasedExponent(), sig);
        }
        default:
            // Covers magnitudes from 1/8 to just under 2^66, on both sides of the int64 limit.
            return ops.WithExponent(Bias + ops.Uniform(-3, 65));
        }
    };
    Compare("Trunc", PerOperation, [&](int i) {
        const Extended x = integral(i);
        return CheckInt(Trunc, x, ToX87(x));
    });
    Compare("RoundOff", PerOperation, [&](int i) {
        const Extended x = integral(i);
        const long double lx = ToX87(x);
        // The half is added in long double on purpose: this sum is rounded to 64 bits too, and
        // RoundOff must reproduce that, as with the value just below 0.5 that becomes 1.
        return CheckInt(RoundOff, x, x.Negative() ? lx - 0.5L : lx + 0.5L);
    });
}

#endif

} // namespace
} // namespace mirelvon
