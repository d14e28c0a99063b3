// Starting SDL's video: retried while the display cannot be reached, and never
// settled on a driver that shows no window unless the user asked for it.
#include "platform/sdl/VideoStart.h"

#include <SDL_ttf.h>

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

TSdlLibraries::~TSdlLibraries() {
    if (Ttf) TTF_Quit();
    if (Video) SDL_Quit();
}

void StartSdl(TSdlLibraries& sdl) {
    // Controllers are read by the game itself (Gamepad.h): left to SDL, an
    // open joystick would make it poll every millisecond instead of sleeping
    // in the window system.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_SENSORS, "0");
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    // The picture is small and changes little: the software renderer, shown
    // straight through the window system's framebuffer, is the cheapest on
    // every machine (SDL would otherwise put the window's pixels through an
    // OpenGL texture, which without a GPU means a software rasteriser and its
    // threads). A user's SDL_RENDER_DRIVER or SDL_FRAMEBUFFER_ACCELERATION
    // still wins.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Pixels stay pixels when the window is scaled up.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    StartVideo();
    sdl.Video = true;
    if (TTF_Init() != 0)
        throw std::runtime_error(std::string("The font engine could not be started: ") +
                                 TTF_GetError());
    sdl.Ttf = true;
    SDL_StopTextInput(); // keys only; no input method
}

} // namespace mirelvon::platform
