// The game's icon on its window, for the task bar, the window switcher and
// the title bar of desktops that do not find it through the menu entry.
#pragma once

struct SDL_Window;

namespace mirelvon::platform {

// Gives the window the game's icon, the pictures of the installed icon
// theme compiled in. On X11 the window carries every size drawn for a
// window (16 to 64 pixels) and the window manager picks; elsewhere SDL shows
// the largest. A window system that takes no icon leaves the window as it is.
void SetWindowIcon(SDL_Window* window);

} // namespace mirelvon::platform
