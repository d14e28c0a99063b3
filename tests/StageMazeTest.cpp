// The Maze layout: the grid's walls drawn where the carver left them, the
// order of draws, and goal and start rows in extended precision.
#include "PictureCheck.h"
#include "TestSupport.h"
#include "stages/Builders.h"
#include "stages/MazeGrid.h"

#include <gtest/gtest.h>

namespace mirelvon {
namespace {

using test::LimeRows;
using test::ScriptedRandom;

TEST(MazeLayout, StageOneHasThreePassagesAndOneInnerWall) {
    // A 2 x 2 maze of 270 x 140 cells: four inner sides, exactly one walled.
    const TPoint innerSides[] = {{135, 140}, {405, 140}, {270, 70}, {270, 210}};
    for (std::uint64_t seed = 1; seed <= 100; ++seed) {
        TPlayfield f(FieldWidth, FieldHeight);
        TGameRandom random(seed);
        BuildMaze(f, random, 1);
        std::int32_t walled = 0;
        for (const TPoint& p : innerSides)
            walled += f.PixelAt(p.X, p.Y) == clRed;
        ASSERT_EQ(walled, 1) << "seed " << seed;
    }
}

TEST(MazeLayout, DrawsFourKeysPerCellThenGoalRowThenStartRow) {
    for (std::int32_t stage : {1, 3, 4, 30, 100}) {
        const std::int32_t cols = stage + 1, rows = std::max(stage / 2, 1) + 1;
        ScriptedRandom random; // plays its seeded generator
        TPlayfield f(FieldWidth, FieldHeight);
        BuildMaze(f, random, stage);
        std::deque<std::int32_t> expected(static_cast<std::size_t>(4 * cols * rows), 100);
        expected.push_back(rows);
        expected.push_back(rows);
        EXPECT_EQ(random.Ranges, expected) << "stage " << stage;
    }
}

// Each inner side of every cell is red in the middle exactly when the carver
// left it closed. Cell (i, j) spans from (Trunc(i x cw), Trunc(j x rh)); the
// stages chosen have cell corners that are never whole in exact arithmetic.
TEST(MazeLayout, WallsStandWhereTheCarverLeftTheSidesClosed) {
    struct Case {
        std::int32_t Stage, Cols, Rows;
        std::int64_t WNum, WDen, HNum, HDen; // cw = WNum / WDen, rh = HNum / HDen
    };
    const Case cases[] = {{4, 5, 3, 108, 1, 280, 3},
                          {17, 18, 9, 30, 1, 280, 9},
                          {30, 31, 16, 540, 31, 35, 2},
                          {100, 101, 51, 540, 101, 280, 51}};
    for (const Case& c : cases)
        for (std::uint64_t seed = 1; seed <= 10; ++seed) {
            SCOPED_TRACE(testing::Message() << "stage " << c.Stage << ", seed " << seed);
            TPlayfield f(FieldWidth, FieldHeight);
            TGameRandom random(seed);
            BuildMaze(f, random, c.Stage);

            // The carving comes first, so the same seed carves the same grid.
            TMazeGrid grid;
            grid.MazeSetSize(c.Cols, c.Rows);
            TGameRandom again(seed);
            grid.MazeDig(1, 1, again);

            const std::int32_t halfW = static_cast<std::int32_t>(c.WNum / c.WDen / 2);
            const std::int32_t halfH = static_cast<std::int32_t>(c.HNum / c.HDen / 2);
            for (std::int32_t i = 0; i < c.Cols; ++i)
                for (std::int32_t j = 0; j < c.Rows; ++j) {
                    const auto x = static_cast<std::int32_t>(i * c.WNum / c.WDen);
                    const auto y = static_cast<std::int32_t>(j * c.HNum / c.HDen);
                    const std::int32_t cell = grid.Cell(i, j);
                    if (j > 0) {
                        ASSERT_EQ(f.PixelAt(x + halfW, y) == clRed, !(cell & mzTopOpen))
                            << "top of cell " << i << ", " << j;
                    }
                    if (i > 0) {
                        ASSERT_EQ(f.PixelAt(x, y + halfH) == clRed, !(cell & mzLeftOpen))
                            << "left of cell " << i << ", " << j;
                    }
                }
        }
}

TEST(MazeLayout, GoalAndStartRowsAreComputedInExtendedPrecision) {
    struct Case {
        std::int32_t Stage, Row, StartY, GoalTop, GoalBottom;
    };
    const Case cases[] = {
        // rh = 280/15: 7.5 x rh is 140 exactly, but the extended sum falls just below.
        {28, 7, 139, 130, 148},
        // rh = 280/12: 7.5 x rh gives 175 in extended precision (174 in double).
        {22, 7, 175, 163, 186},
        {1, 1, 210, 140, 279},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.Stage));
        const std::int32_t cols = c.Stage + 1, rows = std::max(c.Stage / 2, 1) + 1;
        // Equal keys everywhere; the script must run out exactly: four keys
        // for every cell, then the goal row and the start row.
        std::deque<std::int32_t> draws(static_cast<std::size_t>(4 * cols * rows), 0);
        draws.push_back(c.Row);
        draws.push_back(c.Row);
        ScriptedRandom random(draws, /*strict=*/true);
        TPlayfield f(FieldWidth, FieldHeight);
        EXPECT_EQ(BuildMaze(f, random, c.Stage), (TPoint{2, c.StartY}));
        EXPECT_EQ(random.Left(), 0u);
        EXPECT_EQ(LimeRows(f, FieldWidth - 1), std::make_pair(c.GoalTop, c.GoalBottom));
        EXPECT_EQ(LimeRows(f, FieldWidth - 2), std::make_pair(c.GoalTop, c.GoalBottom));
    }
}

} // namespace
} // namespace mirelvon
