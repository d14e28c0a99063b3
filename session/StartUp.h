// What a front end decides at start-up before it has a window: which video
// driver counts as a display, how long a failing connection is tried again,
// and the line that tells the player no display could be reached.
#pragma once

#include "core/Interfaces.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mirelvon {

// How long a display that cannot be reached is tried again at start-up (a
// display server that is still starting, or one that dropped the game's
// half-made connection), and the pause between two tries.
constexpr std::int64_t DisplayRetryMs = 2000;
constexpr std::int64_t DisplayRetryPauseMs = 100;

// Whether the game may run on the video driver `driver`. The drivers that
// draw nowhere ("offscreen", "dummy") count only when the player asked for
// one in `requested`: the comma-separated list of driver names that the
// environment variable SDL_VIDEODRIVER holds (empty when it is not set).
// Names compare without regard to case.
bool VideoDriverAccepted(std::string_view driver, std::string_view requested);

// The one line for the error stream when no display could be reached.
// `display` is the value of the DISPLAY variable, or nullptr when unset.
std::string NoDisplayMessage(const char* display);

// Calls `attempt` until it returns true or `budgetMs` of the clock have passed
// since the first call, with `pause(pauseMs)` between two calls. Returns
// whether an attempt succeeded.
bool TryFor(IClock& clock, std::int64_t budgetMs, std::int64_t pauseMs,
            const std::function<bool()>& attempt, const std::function<void(std::int64_t)>& pause);

} // namespace mirelvon
