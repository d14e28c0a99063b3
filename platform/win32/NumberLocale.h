// The thousands and decimal separators of the user's locale on Windows.
#pragma once

#include "core/NumberFormat.h"

namespace mirelvon::platform {

// The separators of the user's regional settings, keeping a comma where the
// locale groups no digits.
TNumberSeparators LocaleNumberSeparators();

} // namespace mirelvon::platform
