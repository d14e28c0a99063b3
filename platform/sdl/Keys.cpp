// SDL's keys as virtual-key codes.
#include "platform/sdl/Keys.h"

#include "core/Types.h"
#include "session/KeyTable.h"

namespace mirelvon::platform {

// The key's virtual-key code: the game's keys, the window's and the
// session's own keys under Windows' codes (session/KeyTable.h), and the
// number row's 1 to 5; 0 for any other. The
// keypad's arrows count as arrows while Num Lock is off.
int VirtualKey(const SDL_Keysym& key) {
    // The number row by its place on the keyboard, whatever the layout
    // prints on it (as Windows' codes 0x31 to 0x35 do); never the keypad.
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_5)
        return vkRankingEntry1 + (key.scancode - SDL_SCANCODE_1);
    const bool numLock = (key.mod & KMOD_NUM) != 0;
    switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
        return vkReturn;
    case SDLK_ESCAPE:
        return vkEscape;
    case SDLK_LEFT:
        return vkLeft;
    case SDLK_UP:
        return vkUp;
    case SDLK_RIGHT:
        return vkRight;
    case SDLK_DOWN:
        return vkDown;
    case SDLK_KP_4:
        return numLock ? 0 : vkLeft;
    case SDLK_KP_8:
        return numLock ? 0 : vkUp;
    case SDLK_KP_6:
        return numLock ? 0 : vkRight;
    case SDLK_KP_2:
        return numLock ? 0 : vkDown;
    case SDLK_F11:
        return vkF11;
    case SDLK_PLUS:
    case SDLK_EQUALS:
        return vkOemPlus;
    case SDLK_KP_PLUS:
        return vkAdd;
    case SDLK_MINUS:
        return vkOemMinus;
    case SDLK_KP_MINUS:
        return vkSubtract;
    case SDLK_p:
        return vkP;
    case SDLK_PAUSE:
        return vkPause;
    case SDLK_F1:
        return vkF1;
    case SDLK_F2:
        return vkF2;
    case SDLK_m:
        return vkM;
    default:
        return 0;
    }
}

} // namespace mirelvon::platform
