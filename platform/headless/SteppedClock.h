// The headless front end's clock: one that moves only when told to
// (session/SteppedClock.h).
#pragma once

#include "session/SteppedClock.h"

namespace mirelvon::headless {

using mirelvon::TSteppedClock;

} // namespace mirelvon::headless
