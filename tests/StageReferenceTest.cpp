// The Cross and Maze builders gather their walls as rows of bits and paint
// the picture row by row. Here each layout is drawn again the plain way, one
// line per arm and one per closed cell side, straight from the rules, and
// the two pictures must agree pixel for pixel at every stage.
#include "core/Extended.h"
#include "core/GameRandom.h"
#include "stages/Builders.h"
#include "stages/MazeGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace mirelvon {
namespace {

// Lifts a whole number into Extended, so that the quotients and products below keep their
// fractions instead of going through integer division.
Extended X(std::int64_t v) {
    return Extended::FromInt(v);
}
// Drops the fraction. Where this cut falls decides the pixel, so positions and lengths are each
// cut separately, as the rules have it.
std::int32_t T(Extended v) {
    return static_cast<std::int32_t>(Trunc(v));
}

// Draws one arm from each of s by (s + 1) / 2 inner points; stage 7 has 7 columns and 4 rows. On a
// field 540 wide e is then 67.5, so the third column stands at 202 (202.5 cut). An arm to the
// right from there is 67 long and ends at 269, one pixel short of the fourth column at 270.
// Measuring to the neighbouring point instead would give another picture.
TPoint PlainCross(TPlayfield& f, IRandom& random, std::int32_t s) {
    const std::int32_t w = f.Width(), h = f.Height(), c = s, r = (s + 1) / 2;
    const Extended e = X(w) / X(s + 1), d = X(h) / X(r + 1);
    std::vector<std::int32_t> arms(static_cast<std::size_t>(c * r));
    // The directions are 0 up, 1 right, 2 down and 3 left. Only the first column can draw 3. All
    // of its rows are drawn before any other column, and that order has to hold for the same seed
    // to give the same arms.
    for (std::int32_t j = 0; j < r; ++j)
        arms[j] = random.Random(40) % 4;
    for (std::int32_t i = 1; i < c; ++i)
        for (std::int32_t j = 0; j < r; ++j)
            arms[i * r + j] = random.Random(30) % 3;
    f.FrameAndFill();
    for (std::int32_t i = 0; i < c; ++i)
        for (std::int32_t j = 0; j < r; ++j) {
            const TPoint p{T(e * X(i + 1)), T(d * X(j + 1))};
            TPoint q = p;
            switch (arms[i * r + j]) {
            case 0:
                q.Y = p.Y - T(d);
                break;
            case 1:
                q.X = p.X + T(e);
                break;
            case 2:
                q.Y = p.Y + T(d);
                break;
            default:
                q.X = p.X - T(e);
                break;
            }
            f.Line(p, q, clRed);
        }
    // The r rows of points leave r + 1 gaps for the goal. Its lower end is measured from the
    // already cut g: with height 51 and r = 4, d is 10.2, so gap 4 runs from 40 to 50, not to 51.
    // The goal is drawn from the random source before the start.
    const std::int32_t g = T(X(random.Random(r + 1)) * d);
    f.Line({w - 1, g}, {w - 1, T(X(g) + d)}, clLime);
    return {2, T(X(random.Random(r + 1)) * d + d / X(2))};
}

// Stage s has s + 1 columns and max(s / 2, 1) + 1 rows, so even stage 1 is 2 by 2 and the cell (1,
// 1) where the digging begins exists.
TPoint PlainMaze(TPlayfield& f, IRandom& random, std::int32_t s) {
    const std::int32_t w = f.Width(), h = f.Height(), c = s + 1, r = std::max(s / 2, 1) + 1;
    const Extended cw = X(w) / X(c), rh = X(h) / X(r);
    TMazeGrid grid;
    grid.MazeSetSize(c, r);
    grid.MazeDig(1, 1, random);
    f.FrameAndFill();
    for (std::int32_t i = 0; i < c; ++i)
        for (std::int32_t j = 0; j < r; ++j) {
            const std::int32_t x = T(X(i) * cw), y = T(X(j) * rh);
            // Only the top and left sides are drawn: a cell's right and bottom sides are the left
            // and top of its neighbours, and at the field's edge the frame stands there.
            if (!(grid.Cell(i, j) & mzTopOpen)) f.Line({x, y}, {x + T(cw), y}, clRed);
            if (!(grid.Cell(i, j) & mzLeftOpen)) f.Line({x, y}, {x, y + T(rh)}, clRed);
        }
    const std::int32_t g = T(X(random.Random(r)) * rh);
    f.Line({w - 1, g}, {w - 1, T(X(g) + rh)}, clLime);
    return {2, T(X(random.Random(r)) * rh + rh / X(2))};
}

TEST(StageStrokes, JoinedWallsMatchTheLayoutDrawnLineByLine) {
    struct Builder {
        const char* Name;
        TPoint (*Built)(TPlayfield&, IRandom&, std::int32_t);
        TPoint (*Plain)(TPlayfield&, IRandom&, std::int32_t);
    };
    const Builder builders[] = {{"Cross", BuildCross, PlainCross}, {"Maze", BuildMaze, PlainMaze}};
    TPlayfield built(FieldWidth, FieldHeight), plain(FieldWidth, FieldHeight);
    for (const Builder& b : builders)
        for (std::int32_t stage = 1; stage <= 100; ++stage)
            for (std::uint64_t seed : {1u, 2u}) {
                SCOPED_TRACE(testing::Message()
                             << b.Name << " stage " << stage << " seed " << seed);
                // Both builders get their own generator with the same seed, so a draw taken in
                // another order or from another range can show up in the picture.
                TGameRandom r1(seed * 1000 + static_cast<std::uint64_t>(stage));
                TGameRandom r2(seed * 1000 + static_cast<std::uint64_t>(stage));
                const TPoint a = b.Built(built, r1, stage);
                const TPoint p = b.Plain(plain, r2, stage);
                ASSERT_EQ(a, p);
                ASSERT_TRUE(built.Pixels() == plain.Pixels());
                // Equal next values show that both generators stand at the same place; the wide
                // range makes a chance match unlikely.
                ASSERT_EQ(r1.Random(1 << 30), r2.Random(1 << 30)) << "same number of draws";
            }
}

TEST(StageStrokes, NarrowCellsAndFieldsOfOtherSizesMatchTooWhereArmsShrinkToDots) {
    // On a field only 53 pixels wide the columns come closer than a pixel
    // from stage 53 on: arms lying across and the maze's top walls are then
    // points, which the pen draws as dots three pixels across.
    struct Size {
        std::int32_t Width, Height;
    };
    // Stages 52 to 54 straddle the change at width 53: 53 / 53 still gives a step of 1, 53 / 54 is
    // cut to 0. Width 100 does the same at 99 and 100.
    for (const Size size : {Size{53, 51}, Size{100, 60}, Size{1000, 700}, Size{3, 2}})
        for (std::int32_t stage : {1, 2, 7, 30, 52, 53, 54, 99, 100, 150})
            for (bool maze : {false, true}) {
                SCOPED_TRACE(testing::Message() << (maze ? "Maze " : "Cross ") << size.Width
                                                << " x " << size.Height << " stage " << stage);
                TPlayfield built(size.Width, size.Height), plain(size.Width, size.Height);
                TGameRandom r1(static_cast<std::uint64_t>(stage)),
                    r2(static_cast<std::uint64_t>(stage));
                const TPoint a = maze ? BuildMaze(built, r1, stage) : BuildCross(built, r1, stage);
                const TPoint p = maze ? PlainMaze(plain, r2, stage) : PlainCross(plain, r2, stage);
                ASSERT_EQ(a, p);
                ASSERT_TRUE(built.Pixels() == plain.Pixels());
                ASSERT_EQ(r1.Random(1 << 30), r2.Random(1 << 30)) << "same number of draws";
            }
}

} // namespace
} // namespace mirelvon
