// Time on Windows: the game's millisecond clock and the wait for the next
// piece of work. A stage ticks on the first clock reading past its interval,
// so a wake-up that comes late costs the player game speed: the wait sleeps
// to a millisecond short of the moment and waits out the last millisecond on
// its own, instead of trusting one long sleep to end on time. The 1 ms timer
// resolution that makes short sleeps short is held only while a stage ticks.
#pragma once

#include "core/Interfaces.h"

#include <cstdint>

namespace mirelvon::platform {

// Milliseconds from the performance counter: steady, and as fine at the
// default timer resolution as at 1 ms.
class TWinClock final : public IClock {
  public:
    TWinClock();
    std::int64_t NowMs() override;

  private:
    std::int64_t frequency_ = 1;
};

// Sleeps until a message arrives for the thread or `ms` milliseconds on
// `clock` have passed (-1: until a message; 0: not at all).
void WaitForWork(IClock& clock, std::int64_t ms);

// The system's timer at 1 ms while held.
class TTimerResolution {
  public:
    ~TTimerResolution() { Hold(false); }
    void Hold(bool on);

  private:
    bool held_ = false;
};

} // namespace mirelvon::platform
