// Starting SDL's video on a display somebody can see, or saying why not.
#pragma once

#include <stdexcept>

namespace mirelvon::platform {

// No display could be reached; the message is the line for the error stream.
class ENoDisplay : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Initialises SDL's video. A driver that draws nowhere (SDL falls back to
// "offscreen" when it cannot reach the X server) counts as a failure unless
// SDL_VIDEODRIVER names it; a failure is tried again for about two seconds,
// then raises ENoDisplay.
void StartVideo();

// SDL's parts the game started, shut down when it ends.
struct TSdlLibraries {
    bool Video = false, Ttf = false;
    ~TSdlLibraries();
};

// Before the window: SDL's hints, the video (with its retries), the fonts.
void StartSdl(TSdlLibraries& sdl);

} // namespace mirelvon::platform
