// Basic game values: colours of the playfield, points, game states, layout modes.
#pragma once

#include <cstdint>
#include <string>

namespace mirelvon {

// A 24-bit colour as 0xRRGGBB. The playfield holds nothing but these.
using TColor = std::uint32_t;

constexpr TColor clWhite = 0xFFFFFF; // floor
constexpr TColor clRed = 0xFF0000;   // wall
constexpr TColor clLime = 0x00FF00;  // goal
constexpr TColor clBlack = 0x000000; // trail and start mark
constexpr TColor clBlue = 0x0000FF;  // message text
constexpr TColor clBtnFace = 0xF0F0F0;

struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Game states. A switch over them that leaves one out is a compiler warning.
enum TGameState : std::int32_t {
    gsNone = 0, // before the title is first entered
    gsTitle = 1,
    gsPlaying = 2,
    gsCleared = 3,
    gsFailed = 4,
    gsAllCleared = 5,
    gsNameEntry = 6,
};

// Layout modes, by the codes the ranking keeps. Code 3 ("Bitmap") is never
// selected; it only turns up in ranking entries read from the settings file.
enum TMode : std::int32_t {
    mdNormal = 0,
    mdCross = 1,
    mdMaze = 2,
    mdBitmap = 3,
    mdRandom = 4,
};

// The name of a mode code; the empty string for any other code.
std::string ModeName(std::int32_t code);

// Virtual-key codes (the values Windows gives these keys): the only keys the
// game knows. Named in the game's own style so that they never meet the
// system headers' macros of the same meaning.
constexpr int vkReturn = 13;
constexpr int vkEscape = 27;
constexpr int vkLeft = 37;
constexpr int vkUp = 38;
constexpr int vkRight = 39;
constexpr int vkDown = 40;

// Every wall, goal and opening is drawn with a pen this wide.
constexpr std::int32_t PenWidth = 3;
constexpr std::int32_t FieldWidth = 540;
constexpr std::int32_t FieldHeight = 280;

} // namespace mirelvon
