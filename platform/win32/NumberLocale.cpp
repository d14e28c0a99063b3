// Reading the user's number separators once at start-up.
#include "platform/win32/NumberLocale.h"

#include "core/NumberFormat.h"
#include "platform/win32/WideText.h"

#include <windows.h>

namespace mirelvon::platform {

namespace {

std::wstring LocaleText(LCTYPE what) {
    wchar_t buf[16] = {};
    const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, what, buf, 16);
    return n > 1 ? std::wstring(buf, static_cast<std::size_t>(n - 1)) : std::wstring();
}

} // namespace

TNumberSeparators LocaleNumberSeparators() {
    TNumberSeparators seps; // a comma and a point unless the locale says otherwise
    const std::wstring thousands = LocaleText(LOCALE_STHOUSAND);
    const std::wstring grouping = LocaleText(LOCALE_SGROUPING); // "3;0" for groups of three
    const std::wstring decimal = LocaleText(LOCALE_SDECIMAL);
    if (!thousands.empty() && !grouping.empty() && grouping[0] != L'0')
        seps.Thousands = Utf8(thousands);
    if (!decimal.empty()) seps.Decimal = Utf8(decimal);
    return seps;
}

} // namespace mirelvon::platform
