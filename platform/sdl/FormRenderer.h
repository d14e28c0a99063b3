// Shows the frame the library paints: the rectangles that changed are
// uploaded into a texture of the client area's size, which is presented at
// the window's whole-number scale. Holds only render caches, which can be
// thrown away at any time.
#pragma once

#include "core/GlyphCache.h"
#include "game/FormPainter.h"
#include "game/Form_Game.h"

#include <SDL.h>

namespace mirelvon::platform {

class TFormRenderer {
  public:
    TFormRenderer(SDL_Renderer* renderer, const TGlyphCache& glyphs);
    ~TFormRenderer();
    TFormRenderer(const TFormRenderer&) = delete;
    TFormRenderer& operator=(const TFormRenderer&) = delete;

    // Brings the frame up to date with the form and presents it when
    // anything changed or when `exposed` asks for the window to be shown
    // again.
    void Update(TForm_Game& form, bool exposed);
    // Forgets the frame, so that the next update paints and uploads everything.
    void Invalidate() { painter_.Invalidate(); }
    // Where the frame is shown in the window, scaled by a whole factor; the
    // rest of the window is black. Empty: the whole window.
    void SetPlacement(const SDL_Rect& placement);

  private:
    SDL_Renderer* renderer_;
    TFormPainter painter_;
    SDL_Texture* texture_ = nullptr; // the frame as last uploaded
    int textureWidth_ = 0, textureHeight_ = 0;
    SDL_Rect placement_{};
    bool placementChanged_ = true; // the border around the frame is to be drawn
};

} // namespace mirelvon::platform
