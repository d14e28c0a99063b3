// Small helpers the layout builders share: extended-precision geometry cut to
// pixel coordinates, the goal stretch, and the check that a build can start.
#pragma once

#include "core/Arith.h"
#include "core/Extended.h"
#include "core/Playfield.h"
#include "core/Types.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace mirelvon::layout {

inline Extended Ext(std::int32_t v) {
    return Extended::FromInt(v);
}

// Trunc of an extended value, as a pixel coordinate.
inline std::int32_t Trunc32(Extended v) {
    return Narrow32(Trunc(v));
}

// The goal: a lime line along the right edge from row g0 to row g1, over the
// red band.
inline void DrawGoal(TPlayfield& field, std::int32_t g0, std::int32_t g1) {
    field.Line({field.Width() - 1, g0}, {field.Width() - 1, g1}, clLime);
}

// Every layout counts its walls from the stage number, so a stage below 1 has
// no layout; an empty picture has no room for one.
inline void RequireBuildable(const TPlayfield& field, std::int32_t stage, const char* layout) {
    if (stage < 1)
        throw std::invalid_argument(std::string("a ") + layout + " layout needs a stage of 1 or " +
                                    "more, not " + std::to_string(stage));
    if (field.Width() < 1 || field.Height() < 1)
        throw std::invalid_argument(std::string("a ") + layout + " layout needs a playfield, not " +
                                    std::to_string(field.Width()) + " x " +
                                    std::to_string(field.Height()) + " pixels");
}

} // namespace mirelvon::layout
