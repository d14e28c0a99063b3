// The Cross layout: a grid of pillars, each fallen over in a random direction
// and lying as one red arm to the next grid line (the stick-toppling maze).
// Pillars of the first column may fall any way; the others never to the left.
#include "stages/Builders.h"
#include "stages/LayoutGeometry.h"

#include <vector>

namespace mirelvon {

TPoint BuildCross(TPlayfield& field, IRandom& random, std::int32_t stage) {
    using namespace layout;
    RequireBuildable(field, stage, "Cross");
    const std::int32_t w = field.Width(), h = field.Height();
    const std::int32_t cols = stage;
    const std::int32_t rows = CheckedAdd(stage, 1) / 2;
    const Extended e = Ext(w) / Ext(CheckedAdd(stage, 1)); // column spacing
    const Extended d = Ext(h) / Ext(CheckedAdd(rows, 1));  // row spacing

    // The arm table, [column][row]: 0 up, 1 right, 2 down, 3 left. 40 and 30
    // are multiples of 4 and 3, so both kinds of arm are drawn uniformly.
    std::vector<std::uint8_t> arms(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
    auto arm = [&](std::int32_t i, std::int32_t j) -> std::uint8_t& {
        return arms[static_cast<std::size_t>(i) * static_cast<std::size_t>(rows) +
                    static_cast<std::size_t>(j)];
    };
    for (std::int32_t j = 0; j < rows; ++j)
        arm(0, j) = static_cast<std::uint8_t>(random.Random(40) % 4);
    for (std::int32_t i = 1; i < cols; ++i)
        for (std::int32_t j = 0; j < rows; ++j)
            arm(i, j) = static_cast<std::uint8_t>(random.Random(30) % 3);

    field.FrameAndFill();

    // A pillar's column depends only on i and its row only on j.
    std::vector<std::int32_t> pillarX(static_cast<std::size_t>(cols));
    std::vector<std::int32_t> pillarY(static_cast<std::size_t>(rows));
    for (std::int32_t i = 0; i < cols; ++i)
        pillarX[i] = Trunc32(e * Ext(i + 1));
    for (std::int32_t j = 0; j < rows; ++j)
        pillarY[j] = Trunc32(d * Ext(j + 1));
    const std::int32_t armAcross = Trunc32(e), armAlong = Trunc32(d);

    // Each pillar's arm runs one spacing from the pillar in its direction.
    // All arms are red and nothing else is drawn among them, so arms that
    // meet along a row or a column are drawn as one stroke. The arms are
    // first gathered as bits: per row those lying across it, per column
    // those lying along it.
    constexpr std::uint8_t up = 0, right = 1, down = 2, left = 3;
    TWallBits across(rows, cols), along(cols, rows);
    for (std::int32_t i = 0; i < cols; ++i)
        for (std::int32_t j = 0; j < rows; ++j) {
            const std::uint8_t a = arm(i, j);
            across.Set(j, i, a == right || a == left);
            along.Set(i, j, a == up || a == down);
        }
    for (std::int32_t j = 0; j < rows; ++j) {
        TWallRuns strokes(field, /*horizontal=*/true, pillarY[j]);
        across.ForEach(j, [&](std::int32_t i) {
            const std::int32_t x = pillarX[i];
            const std::uint8_t a = arm(i, j);
            strokes.Add(x - (a == left) * armAcross, x + (a == right) * armAcross);
        });
        strokes.Flush();
    }
    for (std::int32_t i = 0; i < cols; ++i) {
        TWallRuns strokes(field, /*horizontal=*/false, pillarX[i]);
        along.ForEach(i, [&](std::int32_t j) {
            const std::int32_t y = pillarY[j];
            const std::uint8_t a = arm(i, j);
            strokes.Add(y - (a == up) * armAlong, y + (a == down) * armAlong);
        });
        strokes.Flush();
    }

    // The goal is the right end of one of the R + 1 lanes between the pillar
    // rows and the frame; the start the middle of a lane drawn independently.
    const std::int32_t goalLane = random.Random(rows + 1);
    const std::int32_t g = Trunc32(Ext(goalLane) * d);
    DrawGoal(field, g, Trunc32(Ext(g) + d));

    const std::int32_t startLane = random.Random(rows + 1);
    return {PenWidth - 1, Trunc32(Ext(startLane) * d + d / Ext(2))};
}

} // namespace mirelvon
