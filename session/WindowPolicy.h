// The window's policy, the same on every system: the picture only ever at a
// whole factor so every game pixel stays a solid square; + and - step the
// window's factor up to the largest that fits the screen; F11 or Alt+Return
// switch fullscreen, where the picture takes the largest factor that fits,
// centred on black; the player's choices are kept in [Window]. A front end
// tells the screen's facts and carries out what is decided.
#pragma once

#include "core/Interfaces.h"
#include "records/WindowSettings.h"
#include "session/WindowScale.h"

#include <cstdint>

namespace mirelvon {

// What the front end knows of the screen the window is on.
struct TScreenFacts {
    // The room a window's client area may take: the desktop's work area
    // less the frame the system puts around the window.
    TSize Usable{1 << 20, 1 << 20};
    // The factor the screen's density asks for (1 at 96 DPI, 2 at 192).
    std::int32_t AutomaticScale = 1;
};

// The policy writes every choice into the settings it was given (the
// session's, which a save writes), as the choice is made.
class TWindowPolicy {
  public:
    explicit TWindowPolicy(TWindowSettings& remembered);

    // The window's factor at the start for a picture of this size: the one
    // the player chose (as far as it fits this screen) or the automatic one.
    std::int32_t StartScale(TSize picture, const TScreenFacts& screen);
    // Whether the window went fullscreen when it was last closed.
    bool FullscreenAtStart() const { return fullscreenAtStart_; }

    // + or -: the window's new factor, or 0 when nothing changes (in
    // fullscreen, where the picture already takes the largest factor, and at
    // either end).
    std::int32_t StepScale(int step, TSize picture, const TScreenFacts& screen);
    // Fullscreen as the front end has made it.
    void SetFullscreen(bool on) { remembered_->Fullscreen = on; }

    bool Fullscreen() const { return remembered_->Fullscreen; }
    std::int32_t Scale() const { return scale_; }
    // What is to be remembered in [Window].
    const TWindowSettings& Settings() const { return *remembered_; }
    // The choices the window only reads: pausing on a lost focus, the palette.
    bool PauseOnFocusLoss() const { return remembered_->PauseOnFocusLoss; }
    std::int32_t Palette() const { return remembered_->Palette; }
    void SetPalette(std::int32_t palette) { remembered_->Palette = palette; }

    // Where the picture goes in a client area of this size: the largest
    // whole factor that fits, centred.
    static TBox Placement(TSize picture, TSize clientArea);

  private:
    // Fullscreen is what the window is now, and Scale the factor the player
    // chose (0: the automatic one).
    TWindowSettings* remembered_;
    bool fullscreenAtStart_;
    std::int32_t automatic_ = 1;
    std::int32_t scale_ = 1;
};

// Where a window of `size` goes when it grows or shrinks about the middle of
// `window`, kept inside `usable` (all in screen pixels, frames included).
TBox RecentredWindow(const TBox& window, TSize size, const TBox& usable);

} // namespace mirelvon
