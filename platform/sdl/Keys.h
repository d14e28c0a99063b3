// SDL's keys as the virtual-key codes the session routes: the game's keys
// (13, 27, 37 to 40) and the window's own under Windows' codes.
#pragma once

#include <SDL.h>

namespace mirelvon::platform {

int VirtualKey(const SDL_Keysym& key);

} // namespace mirelvon::platform
