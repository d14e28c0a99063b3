// The layout builders. Each takes the playfield, the random source and the
// stage number (1 or more), draws a complete stage (frame, walls, goal) and
// returns the dot's start position. Nothing is kept between builds.
#pragma once

#include "core/Interfaces.h"
#include "core/Playfield.h"
#include "core/Types.h"

#include <cstdint>

namespace mirelvon {

TPoint BuildNormal(TPlayfield& field, IRandom& random, std::int32_t stage);
TPoint BuildCross(TPlayfield& field, IRandom& random, std::int32_t stage);
TPoint BuildMaze(TPlayfield& field, IRandom& random, std::int32_t stage);

// Draws a new layout for the mode: 0 Normal, 1 Cross, 2 Maze, 4 Random (one of
// the three, drawn before anything the chosen builder draws). Any other mode
// has no layout and raises std::invalid_argument, drawing nothing.
TPoint BuildLayout(TPlayfield& field, IRandom& random, std::int32_t stage, std::int32_t mode);

} // namespace mirelvon
