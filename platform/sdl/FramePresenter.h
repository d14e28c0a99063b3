// Shows the frame the library paints: the rectangles that changed are
// uploaded into a texture of the client area's size, which is presented at
// the window's whole-number scale, centred on black when the window is
// larger (fullscreen). Holds only render caches, which can be thrown away
// at any time.
#pragma once

#include "core/Frame.h"

#include <SDL.h>

#include <vector>

namespace mirelvon::platform {

class TFramePresenter {
  public:
    explicit TFramePresenter(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~TFramePresenter();
    TFramePresenter(const TFramePresenter&) = delete;
    TFramePresenter& operator=(const TFramePresenter&) = delete;

    // Uploads the changed rectangles (everything when `all`) and presents
    // the frame at `placement` in the renderer's output.
    void Present(const TFrame& frame, const std::vector<TRect>& changed, bool all,
                 const SDL_Rect& placement);

  private:
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr; // the frame as last uploaded
    int textureWidth_ = 0, textureHeight_ = 0;
    SDL_Rect placement_{};
};

} // namespace mirelvon::platform
