// Starting SDL's video: retried while the display cannot be reached, and never
// settled on a driver that shows no window unless the user asked for it.
#include "platform/sdl/VideoStart.h"

#include "session/StartUp.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

namespace mirelvon::platform {

namespace {

class TTicksClock final : public IClock {
  public:
    std::int64_t NowMs() override { return static_cast<std::int64_t>(SDL_GetTicks64()); }
};

bool TryStartVideo() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && VideoDriverAccepted(driver, requested ? requested : "")) return true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
}

} // namespace

void StartVideo() {
    TTicksClock clock;
    if (TryFor(clock, DisplayRetryMs, DisplayRetryPauseMs, TryStartVideo,
               [](std::int64_t ms) { SDL_Delay(static_cast<Uint32>(ms)); }))
        return;
    throw ENoDisplay(NoDisplayMessage(std::getenv("DISPLAY")));
}

} // namespace mirelvon::platform
