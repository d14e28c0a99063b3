// Uploading the changed parts of the library's frame and presenting it.
#include "platform/sdl/FormRenderer.h"

#include <stdexcept>
#include <string>

namespace mirelvon::platform {

// Keeps a texture in step with the frame painted from the form and shows it in the window. Update
// paints first, uploads either the changed rectangles or the whole frame, and presents only when
// something changed or the window must be redrawn. SetPlacement merely records the new position,
// which the next Update treats like an exposure.
TFormRenderer::TFormRenderer(SDL_Renderer* renderer, const TGlyphCache& glyphs)
    : renderer_(renderer), painter_(glyphs) {}

TFormRenderer::~TFormRenderer() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
}

void TFormRenderer::SetPlacement(const SDL_Rect& placement) {
    if (placement.x == placement_.x && placement.y == placement_.y && placement.w == placement_.w &&
        placement.h == placement_.h)
        return;
    placement_ = placement;
    placementChanged_ = true;
}

void TFormRenderer::Update(TForm_Game& form, bool exposed) {
    exposed = exposed || placementChanged_;
    const std::vector<TRect> painted = painter_.Update(form);
    const TFrame& frame = painter_.Frame();
    // With no pixels there is nothing to show; a pending placement change stays set for a later
    // call.
    if (frame.Width <= 0 || frame.Height <= 0) return;
    bool uploadAll = false;
    if (texture_ == nullptr || textureWidth_ != frame.Width || textureHeight_ != frame.Height) {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        // 0x00RRGGBB words: the frame's own layout, copied row by row.
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     frame.Width, frame.Height);
        if (texture_ == nullptr)
            throw std::runtime_error(std::string("The window's frame could not be made: ") +
                                     SDL_GetError());
        textureWidth_ = frame.Width;
        textureHeight_ = frame.Height;
        // A new texture starts with undefined contents, so the changed rectangles alone would not
        // fill it.
        uploadAll = true;
    }
    const int pitch = frame.Width * 4;
    if (uploadAll) {
        SDL_UpdateTexture(texture_, nullptr, frame.Pixels.data(), pitch);
    } else {
        // The pitch stays that of a full frame row, since a rectangle's rows lie that far apart in
        // Pixels. In a frame 640 wide, a rectangle at Left 10, Top 2 starts at pixel 2 * 640 + 10
        // = 1290.
        for (const TRect& r : painted) {
            const SDL_Rect box{r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
            SDL_UpdateTexture(texture_, &box,
                              frame.Pixels.data() + static_cast<std::size_t>(r.Top) * frame.Width +
                                  r.Left,
                              pitch);
        }
    }
    if (painted.empty() && !uploadAll && !exposed) return;
    if (exposed) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0xFF);
        SDL_RenderClear(renderer_);
        // Reset only once the border is really cleared, so the early returns above cannot lose it.
        placementChanged_ = false;
    }
    SDL_RenderCopy(renderer_, texture_, nullptr, placement_.w > 0 ? &placement_ : nullptr);
    SDL_RenderPresent(renderer_);
}

} // namespace mirelvon::platform
