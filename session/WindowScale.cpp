// Whole-number scaling of the window's picture.
#include "session/WindowScale.h"

#include <algorithm>

namespace mirelvon {

std::int32_t LargestWholeScale(TSize picture, TSize area) {
    // A picture with no width or height would divide by zero below.
    if (picture.Width <= 0 || picture.Height <= 0) return 1;
    const std::int32_t across = area.Width / picture.Width;
    const std::int32_t down = area.Height / picture.Height;
    // The tighter side decides: 640 x 480 in 1920 x 1080 gives 3 across and 2 down, so 2.
    return std::max<std::int32_t>(1, std::min(across, down));
}

TBox CentredPicture(TSize picture, std::int32_t scale, TSize area) {
    TBox box;
    box.Width = picture.Width * scale;
    box.Height = picture.Height * scale;
    // Goes negative when the picture is wider than the area, so the overhang is split between both
    // sides.
    box.Left = (area.Width - box.Width) / 2;
    box.Top = (area.Height - box.Height) / 2;
    return box;
}

std::int32_t StepWindowScale(std::int32_t current, int step, std::int32_t largest) {
    // std::clamp is undefined when its upper bound is below its lower one.
    largest = std::max<std::int32_t>(largest, 1);
    return std::clamp<std::int32_t>(current + step, 1, largest);
}

} // namespace mirelvon
