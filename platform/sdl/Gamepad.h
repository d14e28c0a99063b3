// Game controllers through SDL's game controller API, read by the game
// itself at the session's modest rate (session/PadPoller.h) instead of
// through events: with joystick events on, SDL would wake every millisecond
// while a controller is open.
//
// Test hook: when the environment variable MIRELVON_TEST_PAD names a file,
// the game reads one command a poll from its end as it grows ("attach",
// "detach", "press BUTTON", "release BUTTON", "axis AXIS VALUE" with SDL's
// names such as a, b, start, back, dpup, leftx, lefty) and plays them on a
// virtual controller of its own. The window tests and bench/cpu.sh use it.
#pragma once

#include "session/PadPoller.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace mirelvon::platform {

class TGamepads final : public IPadSource {
  public:
    // Starts SDL's controller support; without it (no joystick support on
    // this system) the game simply has no controllers.
    TGamepads();
    ~TGamepads() override;
    TGamepads(const TGamepads&) = delete;
    TGamepads& operator=(const TGamepads&) = delete;

    bool Attached() const override { return !pads_.empty() || testFile_ != nullptr; }
    // Reads the controllers' state; SDL is asked for devices plugged in or
    // out at every reading, which costs it little.
    std::vector<TPadReading> Read(bool lookForNew) override;

  private:
    struct TPad {
        SDL_GameController* Controller = nullptr;
        SDL_JoystickID Id = -1;
    };
    void TakeNewControllers();
    void RunTestCommand();
    void DetachVirtual();

    bool started_ = false;
    std::vector<TPad> pads_;
    // The test hook: the command file and the virtual controller it drives.
    std::FILE* testFile_ = nullptr;
    std::string testLine_;
    SDL_Joystick* virtualStick_ = nullptr;
    SDL_JoystickID virtualId_ = -1;
};

} // namespace mirelvon::platform
