// The number format "n": the integer part grouped in threes by the locale's
// thousands separator, the locale's decimal separator and as many decimals as
// asked, rounded; a minus sign for negatives; an optional width right-aligns
// the text with spaces on the left.
#pragma once

#include <cstdint>
#include <string>

namespace mirelvon {

struct TNumberSeparators {
    std::string Thousands = ","; // a comma where the locale defines no grouping
    std::string Decimal = ".";
};

// "%<width>.<decimals>n" applied to value, with the separators of a locale
// (the front end reads the user's; a comma and a point by default).
std::string FormatN(double value, int decimals = 0, int width = 0,
                    const TNumberSeparators& seps = {});
std::string FormatN(std::int64_t value, int decimals = 0, int width = 0,
                    const TNumberSeparators& seps = {});

// "%<width>d" and "%<width>s": right-aligned, never cut.
std::string PadLeft(const std::string& text, int width);

} // namespace mirelvon
