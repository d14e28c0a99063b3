// The window's icon: the pixels scripts/make-icons.sh draws, compiled in, so
// that a copy of the program run from anywhere has its icon too.
#include "platform/sdl/WindowIcon.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <iterator>
#include <vector>

namespace mirelvon::platform {

namespace {

#include "platform/sdl/WindowIconPixels.inc"

// Smallest first; each starts with its side.
constexpr const std::uint32_t* Pictures[] = {WindowIcon16, WindowIcon24, WindowIcon32, WindowIcon48,
                                             WindowIcon64};

int SideOf(const std::uint32_t* picture) {
    return static_cast<int>(picture[0]);
}

// X11's _NET_WM_ICON: for each picture its width, its height, then its pixels
// as ARGB, every value in an unsigned long (Xlib's 32-bit property items are
// longs, 64 bits wide on a 64-bit system).
void SetAllSizesOnX11(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    std::vector<unsigned long> items;
    for (const std::uint32_t* picture : Pictures) {
        const int side = SideOf(picture);
        items.push_back(static_cast<unsigned long>(side));
        items.push_back(static_cast<unsigned long>(side));
        items.insert(items.end(), picture + 1, picture + 1 + side * side);
    }
    Display* display = info.info.x11.display;
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    const Atom cardinal = XInternAtom(display, "CARDINAL", False);
    XChangeProperty(display, info.info.x11.window, icon, cardinal, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()),
                    static_cast<int>(items.size()));
    XFlush(display);
}

} // namespace

void SetWindowIcon(SDL_Window* window) {
    const std::uint32_t* largest = Pictures[std::size(Pictures) - 1];
    const int side = SideOf(largest);
    std::vector<std::uint32_t> pixels(largest + 1, largest + 1 + side * side);
    if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            pixels.data(), side, side, 32, side * 4, SDL_PIXELFORMAT_ARGB8888)) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
    // SDL gives X11 the one picture; the window manager scales it down
    // unless it has the pictures drawn for the smaller sizes as well.
    SetAllSizesOnX11(window);
}

} // namespace mirelvon::platform
