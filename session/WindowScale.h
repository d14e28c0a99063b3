// Showing the window's picture larger on big screens: only by whole factors,
// so that every game pixel stays a solid square, and centred when the screen
// is larger than the picture (fullscreen). Plain arithmetic, shared by the
// front ends.
#pragma once

#include "core/Interfaces.h" // TSize

#include <cstdint>

namespace mirelvon {

struct TBox {
    std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    friend bool operator==(const TBox&, const TBox&) = default;
};

// The largest whole factor at which the picture fits into the area; 1 when
// not even the picture itself fits (it is then cut, never shrunk).
std::int32_t LargestWholeScale(TSize picture, TSize area);

// Where the picture goes at that factor: in the middle of the area, an odd
// pixel left over going to the right and below.
TBox CentredPicture(TSize picture, std::int32_t scale, TSize area);

// The window's factor one step (+1 or -1) larger or smaller, kept from 1 up
// to the largest that fits.
std::int32_t StepWindowScale(std::int32_t current, int step, std::int32_t largest);

} // namespace mirelvon
