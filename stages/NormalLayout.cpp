// The Normal layout: one vertical wall per stage number, equally spaced, each
// with a single opening, a goal stretch at a random height on the right edge.
#include "stages/Builders.h"
#include "stages/LayoutGeometry.h"

namespace mirelvon {

namespace {
constexpr std::int32_t GoalLength = 50;
// The opening's white line starts PenWidth below its drawn height and is
// 2 x PenWidth shorter than the goal, so it never joins the frame's band.
constexpr std::int32_t OpeningLength = GoalLength - 2 * PenWidth; // 44
} // namespace

TPoint BuildNormal(TPlayfield& field, IRandom& random, std::int32_t stage) {
    using namespace layout;
    RequireBuildable(field, stage, "Normal");
    const std::int32_t w = field.Width(), h = field.Height();
    if (h <= GoalLength)
        throw std::invalid_argument("a Normal layout needs a playfield more than " +
                                    std::to_string(GoalLength) + " pixels high, not " +
                                    std::to_string(h));

    field.FrameAndFill();
    const std::int32_t g = random.Random(h - GoalLength);
    DrawGoal(field, g, g + GoalLength);

    // Walls W / (S + 1) apart: 270 pixels at stage 1, about 5.3 at stage 100,
    // while the time limit stays the same.
    const Extended spacing = Ext(w) / Ext(CheckedAdd(stage, 1));
    for (std::int32_t i = 1; i <= stage; ++i) {
        const std::int32_t x = Narrow32(RoundOff(spacing * Ext(i)));
        field.Line({x, 0}, {x, h}, clRed);
        const std::int32_t a = random.Random(h - GoalLength) + PenWidth;
        field.Line({x, a}, {x, a + OpeningLength}, clWhite);
    }

    return {PenWidth - 1, random.Random(h - 10) + 5};
}

} // namespace mirelvon
