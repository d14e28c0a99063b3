// TEMPORARY scaffolding on the x87 long double until the portable soft-float lands.
#include "core/Extended.h"
#include "core/Arith.h"

#include <cstring>
#include <stdexcept>

namespace mirelvon {
namespace {
long double ToLD(Extended e) {
    long double v = 0;
    unsigned char b[16] = {};
    std::uint64_t m = e.Significand();
    std::memcpy(b, &m, 8);
    std::uint16_t se = static_cast<std::uint16_t>(e.BiasedExponent() | (e.Negative() ? 0x8000 : 0));
    std::memcpy(b + 8, &se, 2);
    std::memcpy(&v, b, 10);
    return v;
}
Extended FromLD(long double v) {
    unsigned char b[16] = {};
    std::memcpy(b, &v, 10);
    std::uint64_t m;
    std::uint16_t se;
    std::memcpy(&m, b, 8);
    std::memcpy(&se, b + 8, 2);
    return Extended::FromBits(se & 0x8000, static_cast<std::uint16_t>(se & 0x7FFF), m);
}
} // namespace

Extended Extended::FromInt(std::int64_t v) { return FromLD(static_cast<long double>(v)); }
Extended Extended::FromFloat(float v) { return FromLD(v); }
Extended Extended::FromDouble(double v) { return FromLD(v); }
Extended Extended::FromBits(bool n, std::uint16_t e, std::uint64_t s) {
    Extended x;
    x.negative_ = n;
    x.biasedExponent_ = e;
    x.significand_ = s;
    return x;
}
Extended operator+(Extended a, Extended b) { return FromLD(ToLD(a) + ToLD(b)); }
Extended operator-(Extended a, Extended b) { return FromLD(ToLD(a) - ToLD(b)); }
Extended operator*(Extended a, Extended b) { return FromLD(ToLD(a) * ToLD(b)); }
Extended operator/(Extended a, Extended b) {
    if (b.IsZero()) throw std::domain_error("division by zero");
    return FromLD(ToLD(a) / ToLD(b));
}
Extended Extended::operator-() const { return FromLD(-ToLD(*this)); }
std::partial_ordering operator<=>(Extended a, Extended b) { return ToLD(a) <=> ToLD(b); }
bool operator==(Extended a, Extended b) { return ToLD(a) == ToLD(b); }
float Extended::ToFloat() const { return static_cast<float>(ToLD(*this)); }
double Extended::ToDouble() const { return static_cast<double>(ToLD(*this)); }
std::int64_t Trunc(Extended x) {
    long double v = ToLD(x);
    if (!(v > -9223372036854775809.0L && v < 9223372036854775808.0L)) throw EIntOverflow();
    return static_cast<std::int64_t>(v);
}
std::int64_t RoundOff(Extended x) {
    const Extended half = Extended::FromInt(1) / Extended::FromInt(2);
    return x.Negative() ? Trunc(x - half) : Trunc(x + half);
}
} // namespace mirelvon
