// Uploading the changed parts of the library's frame and presenting it.
#include "platform/sdl/FramePresenter.h"

#include <stdexcept>
#include <string>

namespace mirelvon::platform {

// Uploads a painted frame into a texture and shows it in the window. The caller passes the frame,
// its changed rectangles and the placement each time; the texture, its size and the last placement
// are kept between calls to tell what must be redone. A non-empty frame is presented even when the
// list of rectangles is empty.
TFramePresenter::~TFramePresenter() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
}

void TFramePresenter::Present(const TFrame& frame, const std::vector<TRect>& changed, bool all,
                              const SDL_Rect& placement) {
    if (frame.Width <= 0 || frame.Height <= 0) return;
    if (placement.x != placement_.x || placement.y != placement_.y || placement.w != placement_.w ||
        placement.h != placement_.h) {
        placement_ = placement;
        all = true; // the border around the frame is to be drawn
    }
    // Kept apart from all: a texture made anew below needs the whole frame, but does not by itself
    // call for clearing the border.
    bool uploadAll = all;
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
        uploadAll = true;
    }
    const int pitch = frame.Width * 4;
    if (uploadAll) {
        SDL_UpdateTexture(texture_, nullptr, frame.Pixels.data(), pitch);
    } else {
        // Right and Bottom lie just outside the rectangle: Left 8 and Right 24 give a width of 16.
        for (const TRect& r : changed) {
            const SDL_Rect box{r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
            SDL_UpdateTexture(texture_, &box,
                              frame.Pixels.data() + static_cast<std::size_t>(r.Top) * frame.Width +
                                  r.Left,
                              pitch);
        }
    }
    if (all) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0xFF);
        SDL_RenderClear(renderer_);
    }
    // A placement of width 0 becomes a null target, which stretches the frame over the whole
    // output.
    SDL_RenderCopy(renderer_, texture_, nullptr, placement_.w > 0 ? &placement_ : nullptr);
    SDL_RenderPresent(renderer_);
}

} // namespace mirelvon::platform
