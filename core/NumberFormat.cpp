// Number formatting for readouts and the ranking.
#include "core/NumberFormat.h"

#include <cmath>
#include <cstdio>

namespace mirelvon {

std::string PadLeft(const std::string& text, int width) {
    if (width <= 0 || static_cast<int>(text.size()) >= width) return text;
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

namespace {
std::string Group(const std::string& digits, const std::string& sep) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}
} // namespace

std::string FormatN(double value, int decimals, int width, const TNumberSeparators& seps) {
    if (decimals < 0) decimals = 0;
    if (decimals > 18) decimals = 18;
    // Round half away from zero at the requested decimals, from the exact
    // decimal expansion printf gives, so 59.95 or 0.05 do not drift.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals + 3, std::fabs(value));
    std::string s = buf;
    const std::size_t dot = s.find('.');
    std::string intPart = s.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
    // Decide rounding on the digits beyond the kept ones (printf already
    // rounded the extra three, which only matters at exact ties).
    const bool roundUp = frac.size() > static_cast<std::size_t>(decimals) &&
                         frac[static_cast<std::size_t>(decimals)] >= '5';
    std::string kept = intPart + frac.substr(0, static_cast<std::size_t>(decimals));
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
            kept[static_cast<std::size_t>(i--)] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[static_cast<std::size_t>(i)];
    }
    const std::size_t intLen = kept.size() - static_cast<std::size_t>(decimals);
    std::string out = Group(kept.substr(0, intLen), seps.Thousands);
    if (decimals > 0) out += seps.Decimal + kept.substr(intLen);
    bool zero = kept.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !zero) out = "-" + out;
    return PadLeft(out, width);
}

std::string FormatN(std::int64_t value, int decimals, int width, const TNumberSeparators& seps) {
    if (decimals == 0) {
        const bool neg = value < 0;
        // Magnitude without overflow for INT64_MIN.
        const std::uint64_t mag =
            neg ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        std::string out = Group(std::to_string(mag), seps.Thousands);
        if (neg) out = "-" + out;
        return PadLeft(out, width);
    }
    return FormatN(static_cast<double>(value), decimals, width, seps);
}

} // namespace mirelvon
