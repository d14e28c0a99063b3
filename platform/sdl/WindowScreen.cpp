// Window scale and fullscreen.
#include "platform/sdl/WindowScreen.h"

#include "session/WindowScale.h"

#include <algorithm>
#include <cstdio>

namespace mirelvon::platform {

// The factor is kept in two fields: chosen_ is what gets remembered, with 0 for automatic, and
// scale_ is what the window uses now. With an automatic factor of 2, a remembered 3 starts at 3,
// while a remembered 0 or a negative value starts at 2. Remembered fullscreen is only noted here;
// the first Fit acts on it.
TWindowScreen::TWindowScreen(SDL_Window* window, SDL_Renderer* renderer, int automaticScale,
                             const TWindowSettings& remembered)
    : window_(window), renderer_(renderer), automatic_(std::max(automaticScale, 1)),
      chosen_(std::max(remembered.Scale, 0)), scale_(chosen_ > 0 ? chosen_ : automatic_),
      fullscreenAtStart_(remembered.Fullscreen) {}

// Reads clientW_ and clientH_, so they must be set first. When the usable area is unknown, the
// current factor counts as the largest.
int TWindowScreen::LargestWindowScale() const {
    const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return scale_;
    // The frame the window manager puts around the window needs room too.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    return LargestWholeScale({clientW_, clientH_},
                             {usable.w - left - right, usable.h - top - bottom});
}

void TWindowScreen::SizeWindowed() {
    SDL_SetWindowSize(window_, clientW_ * scale_, clientH_ * scale_);
}

SDL_Point TWindowScreen::StartSize(int clientWidth, int clientHeight) {
    clientW_ = clientWidth;
    // Only scale_ comes down; chosen_ stays. A remembered 4 on a screen with room for 2 opens at
    // 2, and Settings still returns 4.
    clientH_ = clientHeight;
    // A factor remembered from a larger screen comes down to what fits this one.
    if (chosen_ > 0) scale_ = std::min(scale_, LargestWindowScale());
    return {clientW_ * scale_, clientH_ * scale_};
}

void TWindowScreen::Fit(int clientWidth, int clientHeight) {
    // StartSize may already have stored this very size, so started_ lets the first call through.
    if (clientWidth == clientW_ && clientHeight == clientH_ && started_) return;
    clientW_ = clientWidth;
    clientH_ = clientHeight;
    SizeWindowed();
    if (!started_ && fullscreenAtStart_) ToggleFullscreen();
    started_ = true;
}

void TWindowScreen::ToggleFullscreen() {
    const bool wanted = !fullscreen_;
    if (SDL_SetWindowFullscreen(window_, wanted ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        std::fprintf(stderr, "Mirelvon: fullscreen could not be switched: %s\n", SDL_GetError());
        return;
    }
    // Changed only after SDL succeeds, so a failed switch leaves Settings and StepScale with the
    // old mode.
    fullscreen_ = wanted;
    // Without a window manager nobody gives the window its size back.
    if (!fullscreen_) SizeWindowed();
}

void TWindowScreen::StepScale(int step) {
    // In fullscreen the picture already takes the largest factor there is.
    if (fullscreen_) return;
    const int next = StepWindowScale(scale_, step, LargestWindowScale());
    if (next == scale_) return;
    // The window grows or shrinks about its middle, kept inside the screen's
    // usable area.
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    const int newW = clientW_ * next, newH = clientH_ * next;
    // Half the growth goes to each side: from 400 to 600 wide, x moves by -100.
    x += (w - newW) / 2;
    y += (h - newH) / 2;
    const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) == 0) {
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0)
            top = left = bottom = right = 0;
        // The right limit is applied first and the left one last, so a window too wide for the
        // area keeps its left edge inside. The next line does the same for the top.
        x = std::max(std::min(x, usable.x + usable.w - right - newW), usable.x + left);
        y = std::max(std::min(y, usable.y + usable.h - bottom - newH), usable.y + top);
    }
    scale_ = next;
    // Stepping back to the automatic factor stores 0, so a later start follows its screen's
    // density again.
    chosen_ = scale_ == automatic_ ? 0 : scale_;
    SDL_SetWindowPosition(window_, x, y);
    SizeWindowed();
}

bool TWindowScreen::TakeKey(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    int action = 0; // 1 fullscreen, 2 larger, 3 smaller
    if (sym == SDLK_F11 || (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)))
        action = 1;
    else if (sym == SDLK_PLUS || sym == SDLK_EQUALS || sym == SDLK_KP_PLUS)
        action = 2;
    else if (sym == SDLK_MINUS || sym == SDLK_KP_MINUS)
        action = 3;
    if (action == 0) return false;
    // A held key switches or steps once.
    if (key.repeat != 0) return true;
    if (action == 1) ToggleFullscreen();
    if (action == 2) StepScale(+1);
    if (action == 3) StepScale(-1);
    // Also true where StepScale changed nothing, as in fullscreen, so the key still stays out of
    // the game.
    return true;
}

SDL_Rect TWindowScreen::Placement() const {
    int outW = 0, outH = 0;
    if (SDL_GetRendererOutputSize(renderer_, &outW, &outH) != 0 || clientW_ <= 0)
        return {0, 0, clientW_ * scale_, clientH_ * scale_};
    const TSize picture{clientW_, clientH_}, area{outW, outH};
    // The factor comes from the output's real size, not from scale_, so it holds in fullscreen
    // too.
    const TBox box = CentredPicture(picture, LargestWholeScale(picture, area), area);
    return {box.Left, box.Top, box.Width, box.Height};
}

TWindowSettings TWindowScreen::Settings() const {
    return {fullscreen_, chosen_};
}

} // namespace mirelvon::platform
