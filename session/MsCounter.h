// A millisecond count that never wraps, made from a system clock that does:
// the Windows multimedia timer gives 32 bits, which run over after 49.7 days
// of uptime, possibly in the middle of a stage.
#pragma once

#include <cstdint>

namespace mirelvon {

class TMsCounter {
  public:
    // Takes the clock's 32-bit reading and returns the 64-bit count. Readings
    // must come at least once per wrap (the game reads the clock every tick);
    // a longer gap loses whole wraps, which only shifts the count.
    std::int64_t Extend(std::uint32_t reading) {
        if (!started_) {
            started_ = true;
            total_ = reading;
        } else {
            total_ += static_cast<std::uint32_t>(reading - last_); // modulo 2^32
        }
        last_ = reading;
        return total_;
    }

  private:
    bool started_ = false;
    std::uint32_t last_ = 0;
    std::int64_t total_ = 0;
};

} // namespace mirelvon
