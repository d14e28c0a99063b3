// Reading game controllers at a modest rate: while one is attached, at the
// game's own wake-ups when they come often (the ticks of a stage) and every
// 20 ms otherwise; without one, only a look for new ones every 2 s, since
// asking for a controller that is not there is slow on some systems. So a
// game without a controller costs nothing more while it waits.
#pragma once

#include "session/PadKeys.h"

#include <cstdint>
#include <map>
#include <vector>

namespace mirelvon {

struct TPadReading {
    std::int32_t Id = 0; // stays the same while the controller is attached
    TPadState State;
};

// A system's controllers.
class IPadSource {
  public:
    virtual ~IPadSource() = default;
    // Whether any controller is attached (or a test drives one).
    virtual bool Attached() const = 0;
    // The state of every attached controller now. With `lookForNew`, first
    // takes in controllers plugged in since and lets go of unplugged ones.
    virtual std::vector<TPadReading> Read(bool lookForNew) = 0;
    // Whether the system says when a controller is plugged in (a page hears
    // of it and steps the game): then nobody needs to look for one.
    virtual bool SaysWhenPluggedIn() const { return false; }
};

constexpr std::int64_t PadPollMs = 20;
constexpr std::int64_t PadLookForNewMs = 2000;
// Wake-ups of the game at least this often are reason enough to read the
// controllers (a stage ticks every 50 ms by default).
constexpr std::int64_t PadGameWakesOftenMs = 60;
// Two readings this close would only see the same state.
constexpr std::int64_t PadPollGapMs = 8;

class TPadPoller {
  public:
    explicit TPadPoller(IPadSource* source) : source_(source) {}
    // How long the loop may sleep given how long the game may (-1: until a
    // key); -1 for as long as it likes.
    std::int64_t Wait(std::int64_t gameWaitMs, std::int64_t nowMs) const;
    // Reads the controllers when due and returns the keys they pressed.
    std::vector<int> Poll(std::int64_t nowMs);

  private:
    IPadSource* source_;
    std::map<std::int32_t, TPadKeys> keys_;
    std::int64_t nextPoll_ = 0;
    std::int64_t nextLook_ = 0;
    std::int64_t lastPoll_ = -1000;
};

} // namespace mirelvon
