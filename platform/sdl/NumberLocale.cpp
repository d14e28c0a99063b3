// Reading the locale's number separators once at start-up.
#include "platform/sdl/NumberLocale.h"

#include "core/NumberFormat.h"

#include <climits>
#include <clocale>
#include <string>

namespace mirelvon::platform {

namespace {

// Separators are shown in the UTF-8 game font; a locale in another encoding
// could hand out bytes that are not UTF-8, and those are not used.
bool ValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80           ? 1
                        : (c >> 5) == 0x6  ? 2
                        : (c >> 4) == 0xE  ? 3
                        : (c >> 3) == 0x1E ? 4
                                           : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

} // namespace

TNumberSeparators LocaleNumberSeparators() {
    TNumberSeparators seps; // a comma and a point unless the locale says otherwise
    if (std::setlocale(LC_NUMERIC, "") != nullptr) {
        const std::lconv* lc = std::localeconv();
        const std::string thousands = lc->thousands_sep != nullptr ? lc->thousands_sep : "";
        const std::string decimal = lc->decimal_point != nullptr ? lc->decimal_point : "";
        const bool groups =
            lc->grouping != nullptr && lc->grouping[0] > 0 && lc->grouping[0] != CHAR_MAX;
        if (groups && !thousands.empty() && ValidUtf8(thousands)) seps.Thousands = thousands;
        if (!decimal.empty() && ValidUtf8(decimal)) seps.Decimal = decimal;
    }
    std::setlocale(LC_NUMERIC, "C");
    return seps;
}

} // namespace mirelvon::platform
