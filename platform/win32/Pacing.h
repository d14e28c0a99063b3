// Time on Windows: the game's millisecond clock and the wait for the next
// piece of work. A stage ticks on the first clock reading past its interval,
// so a wake-up that comes late costs the player game speed: the wait sleeps
// to a millisecond short of the moment and waits out the last millisecond on
// its own, instead of trusting one long sleep to end on time. The 1 ms timer
// resolution that makes short sleeps short is held only while a stage ticks.
#pragma once

#include "core/Interfaces.h"
#include "session/MsCounter.h"

#include <cstdint>

namespace mirelvon::platform {

// The multimedia timer's milliseconds, counted on past its 32-bit wrap; to
// the millisecond while the 1 ms resolution is held (in a stage).
class TWinClock final : public IClock {
  public:
    std::int64_t NowMs() override;

  private:
    TMsCounter counter_;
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
