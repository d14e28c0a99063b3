// The thousands and decimal separators of the user's locale.
#pragma once

namespace mirelvon::platform {

// Sets NumberSeparators() from the user's numeric locale, keeping a comma
// where the locale groups no digits, then restores the "C" numeric locale so
// that nothing else in the program reads numbers differently.
void UseLocaleNumberSeparators();

} // namespace mirelvon::platform
