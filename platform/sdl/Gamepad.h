// Game controllers through SDL's game controller API, read by the game
// itself at a modest rate instead of through events: with joystick events on,
// SDL would wake every millisecond while a controller is open. While one is
// attached the controllers are read often; without one, SDL is asked
// for new ones every two seconds, so a controller can be plugged in and out
// while the game runs. During a stage they are read with each tick, so they
// cost next to nothing beyond the ticks themselves; elsewhere every 20 ms.
//
// Test hook: when the environment variable MIRELVON_TEST_PAD names a file,
// the game reads one command a poll from its end as it grows ("attach",
// "detach", "press BUTTON", "release BUTTON", "axis AXIS VALUE" with SDL's
// names such as a, b, start, back, dpup, leftx, lefty) and plays them on a
// virtual controller of its own. The window tests and bench/cpu.sh use it.
#pragma once

#include "session/PadKeys.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace mirelvon::platform {

class TGamepads {
  public:
    // Starts SDL's controller support; without it (no joystick support on
    // this system) the game simply has no controllers.
    TGamepads();
    ~TGamepads();
    TGamepads(const TGamepads&) = delete;
    TGamepads& operator=(const TGamepads&) = delete;

    // How long the loop may sleep, given how long the game itself may (-1:
    // until a key); -1 for as long as it likes. With a controller attached,
    // the game's own wake-ups are the times to read it when they come often
    // enough (the ticks of a stage), else it is read every 20 ms.
    std::int64_t Wait(std::int64_t gameWaitMs, std::int64_t nowMs) const;
    // Reads the controllers when due (with one attached: at every wake-up,
    // but not twice within a few milliseconds): takes in new controllers,
    // lets go of unplugged ones and returns the keys they pressed (see
    // ui/PadKeys.h).
    std::vector<int> Poll(std::int64_t nowMs);

  private:
    struct TPad {
        SDL_GameController* Controller = nullptr;
        SDL_JoystickID Id = -1;
        TPadKeys Keys;
    };
    void TakeNewControllers();
    void RunTestCommand();
    void DetachVirtual();

    bool started_ = false;
    std::vector<TPad> pads_;
    std::int64_t nextPoll_ = 0; // the next reading at the latest
    std::int64_t lastPoll_ = -1000;
    // The test hook: the command file and the virtual controller it drives.
    std::FILE* testFile_ = nullptr;
    std::string testLine_;
    SDL_Joystick* virtualStick_ = nullptr;
    SDL_JoystickID virtualId_ = -1;
};

} // namespace mirelvon::platform
