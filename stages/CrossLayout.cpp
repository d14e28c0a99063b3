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

    // A pillar's column depends only on i and its row only on j.
    std::vector<std::int32_t> pillarX(static_cast<std::size_t>(cols));
    std::vector<std::int32_t> pillarY(static_cast<std::size_t>(rows));
    for (std::int32_t i = 0; i < cols; ++i)
        pillarX[i] = Trunc32(e * Ext(i + 1));
    for (std::int32_t j = 0; j < rows; ++j)
        pillarY[j] = Trunc32(d * Ext(j + 1));
    const std::int32_t armAcross = Trunc32(e), armAlong = Trunc32(d);

    // Each pillar's arm runs one spacing from the pillar in its direction,
    // all red over the white floor inside the frame. In a row of pillars the
    // arms lying across it cover the same three pixel rows, those standing
    // up the same rows above it and those hanging down the same rows below,
    // so each row of pillars is gathered as three lines of bits and the
    // picture is painted once, row by row, at the end. Where a column's arms lie along a line
    // depends on the column alone.
    //
    // When the columns are less than a pixel apart an arm lying across is no
    // longer than a point, which the pen draws as a dot: three pixels
    // across, one high, like an arm standing up or hanging down.
    constexpr std::uint8_t up = 0, right = 1, down = 2, left = 3;
    TWallPicture picture(field);
    const bool dotArms = armAcross == 0;
    const std::int32_t acrossHalf = dotArms ? 0 : 1;
    std::vector<TSpan> stemAt(static_cast<std::size_t>(cols)), leftAt(stemAt), rightAt(stemAt);
    for (std::int32_t i = 0; i < cols; ++i) {
        const std::int32_t x = pillarX[i];
        stemAt[i] = picture.Span(x - 1, x + 1);
        leftAt[i] = dotArms ? stemAt[i] : picture.Span(x - armAcross, x);
        rightAt[i] = dotArms ? stemAt[i] : picture.Span(x, x + armAcross);
    }
    TWallLine across = picture.Line(), ups = picture.Line(), downs = picture.Line();
    for (std::int32_t j = 0; j < rows; ++j) {
        const std::int32_t y = pillarY[j];
        for (std::int32_t i = 0; i < cols; ++i) {
            const std::uint8_t a = arm(i, j);
            across.MarkWhen(leftAt[i], a == left);
            across.MarkWhen(rightAt[i], a == right);
            ups.MarkWhen(stemAt[i], a == up);
            downs.MarkWhen(stemAt[i], a == down);
        }
        picture.Lay(across, y - acrossHalf, y + acrossHalf);
        picture.Lay(ups, y - armAlong, y);
        picture.Lay(downs, y, y + armAlong);
        across.Clear();
        ups.Clear();
        downs.Clear();
    }
    picture.Paint(field);

    // The goal is the right end of one of the R + 1 lanes between the pillar
    // rows and the frame; the start the middle of a lane drawn independently.
    const std::int32_t goalLane = random.Random(rows + 1);
    const std::int32_t g = Trunc32(Ext(goalLane) * d);
    DrawGoal(field, g, Trunc32(Ext(g) + d));

    const std::int32_t startLane = random.Random(rows + 1);
    return {PenWidth - 1, Trunc32(Ext(startLane) * d + d / Ext(2))};
}

} // namespace mirelvon
