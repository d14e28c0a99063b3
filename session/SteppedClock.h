// A millisecond clock that moves only when told to: the one a recorded run
// is driven on, the headless front end's, and the tests'.
#pragma once

#include "core/Interfaces.h"

#include <cstdint>

namespace mirelvon {

class TSteppedClock final : public IClock {
  public:
    std::int64_t Now = 1'000'000;
    std::int64_t NowMs() override { return Now; }
};

} // namespace mirelvon
