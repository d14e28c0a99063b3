// The thousands and decimal separators of the user's locale on Windows.
#pragma once

namespace mirelvon::platform {

// Sets NumberSeparators() from the user's regional settings, keeping a comma
// where the locale groups no digits.
void UseLocaleNumberSeparators();

} // namespace mirelvon::platform
