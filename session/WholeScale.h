// How many screen pixels a game pixel takes on a dense screen: a whole
// factor, so that every game pixel stays a solid square.
#pragma once

#include <algorithm>
#include <cstdint>

namespace mirelvon {

// round(dpi / 96), halves up, then made smaller until a window of
// width x height (client area) plus its frame (frameW x frameH, which does
// not grow with the factor) fits the space the desktop leaves (availW x
// availH); never below 1.
inline std::int32_t WholeScale(double dpi, std::int32_t width, std::int32_t height,
                               std::int32_t frameW, std::int32_t frameH, std::int32_t availW,
                               std::int32_t availH) {
    // A screen claiming an absurd density still gets a factor that fits.
    std::int32_t factor = dpi > 0 ? static_cast<std::int32_t>(std::min(dpi / 96.0 + 0.5, 64.0)) : 1;
    while (factor > 1 && (width * factor + frameW > availW || height * factor + frameH > availH))
        --factor;
    return std::max<std::int32_t>(factor, 1);
}

} // namespace mirelvon
