// The window on the screen: its whole-number scale, which the player can
// step with + and -, and fullscreen, switched with F11 or Alt+Return, where
// the picture is drawn at the largest whole factor that fits, centred on
// black. The keys it takes never reach the game. What the player chose is
// kept in the settings file's [Window] section (records/WindowSettings.h).
#pragma once

#include "records/WindowSettings.h"

#include <SDL.h>

namespace mirelvon::platform {

class TWindowScreen {
  public:
    // automaticScale: the factor from the screen's density, used unless the
    // player chose another one.
    TWindowScreen(SDL_Window* window, SDL_Renderer* renderer, int automaticScale,
                  const TWindowSettings& remembered);

    // The window's size at the start for a client area of this size: the
    // remembered factor (as far as it fits the screen) or the automatic one.
    SDL_Point StartSize(int clientWidth, int clientHeight);
    // The same window made again at that size.
    void UseWindow(SDL_Window* window, SDL_Renderer* renderer) {
        window_ = window;
        renderer_ = renderer;
    }
    // Sizes the window for a client area of this size when it changed, and
    // goes fullscreen the first time when that is remembered.
    void Fit(int clientWidth, int clientHeight);
    // Handles F11, Alt+Return, + and -; true when the key was the window's
    // (and so is no key of the game's).
    bool TakeKey(const SDL_KeyboardEvent& key);
    // Where the picture goes in the renderer's output now.
    SDL_Rect Placement() const;
    // What is to be remembered.
    TWindowSettings Settings() const;

  private:
    void ToggleFullscreen();
    void StepScale(int step);
    void SizeWindowed();
    int LargestWindowScale() const;

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    int automatic_;
    int chosen_; // 0: automatic
    int scale_;  // the window's factor now
    bool fullscreen_ = false;
    bool fullscreenAtStart_;
    bool started_ = false;
    int clientW_ = 0, clientH_ = 0;
};

} // namespace mirelvon::platform
