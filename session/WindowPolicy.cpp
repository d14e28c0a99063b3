// The window's policy: whole factors, fullscreen, and what is remembered.
#include "session/WindowPolicy.h"

#include "core/Types.h"

#include <algorithm>

namespace mirelvon {

TWindowPolicy::TWindowPolicy(TWindowSettings& remembered)
    : remembered_(&remembered), fullscreenAtStart_(remembered.Fullscreen) {
    // The window is not fullscreen until the front end has made it so.
    remembered.Fullscreen = false;
    remembered.Scale = std::max(remembered.Scale, 0);
}

std::int32_t TWindowPolicy::StartScale(TSize picture, const TScreenFacts& screen) {
    automatic_ = std::max(screen.AutomaticScale, 1);
    // A factor remembered from a larger screen comes down to what fits this one.
    const std::int32_t chosen = remembered_->Scale;
    scale_ = chosen > 0 ? std::min(chosen, LargestWholeScale(picture, screen.Usable)) : automatic_;
    return scale_;
}

std::int32_t TWindowPolicy::StepScale(int step, TSize picture, const TScreenFacts& screen) {
    if (Fullscreen()) return 0;
    const std::int32_t next =
        StepWindowScale(scale_, step, LargestWholeScale(picture, screen.Usable));
    if (next == scale_) return 0;
    scale_ = next;
    remembered_->Scale = scale_ == automatic_ ? 0 : scale_;
    return scale_;
}

TBox TWindowPolicy::Placement(TSize picture, TSize clientArea) {
    return CentredPicture(picture, LargestWholeScale(picture, clientArea), clientArea);
}

TBox RecentredWindow(const TBox& window, TSize size, const TBox& usable) {
    TBox out{window.Left + (window.Width - size.Width) / 2,
             window.Top + (window.Height - size.Height) / 2, size.Width, size.Height};
    out.Left = std::max(std::min(out.Left, usable.Left + usable.Width - size.Width), usable.Left);
    out.Top = std::max(std::min(out.Top, usable.Top + usable.Height - size.Height), usable.Top);
    return out;
}

} // namespace mirelvon
