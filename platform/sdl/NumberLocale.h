// The thousands and decimal separators of the user's locale.
#pragma once

#include "core/NumberFormat.h"

namespace mirelvon::platform {

// The separators of the user's numeric locale, keeping a comma where the
// locale groups no digits; the "C" numeric locale is put back, so that
// nothing else in the program reads numbers differently.
TNumberSeparators LocaleNumberSeparators();

} // namespace mirelvon::platform
