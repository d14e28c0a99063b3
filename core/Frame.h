// The window's picture as the library paints it: Width x Height 24-bit
// colours, 0x00RRGGBB words row by row (the playfield's own layout), and the
// rectangles painted since a front end last took them.
#pragma once

#include "core/Playfield.h"
#include "core/Types.h"

#include <cstdint>
#include <vector>

namespace mirelvon {

struct TFrame {
    std::int32_t Width = 0, Height = 0;
    std::vector<TColor> Pixels; // Width * Height
    TColor PixelAt(std::int32_t x, std::int32_t y) const {
        return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                      static_cast<std::size_t>(x)];
    }
};

} // namespace mirelvon
