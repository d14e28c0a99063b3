// The Cross layout: the arm table's draws, where each arm runs, and the
// lanes of goal and start computed in extended precision.
#include "PictureCheck.h"
#include "TestSupport.h"
#include "stages/Builders.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirelvon {
namespace {

using test::LimeRows;
using test::SamePicture;
using test::ScriptedRandom;

TEST(CrossLayout, DrawsTheArmTableColumnByColumnThenGoalThenStart) {
    // Stage 3: 3 x 2 pillars, e = 135, d = 93.3. Column 0 draws Random(40)
    // mod 4 (39 left, 37 right); the others Random(30) mod 3 (29 down,
    // 28 right, 27 and 0 up).
    TPlayfield f(FieldWidth, FieldHeight);
    ScriptedRandom random({39, 37, 29, 28, 27, 0, 2, 2}, /*strict=*/true);
    const TPoint start = BuildCross(f, random, 3);
    EXPECT_EQ(random.Ranges, (std::deque<std::int32_t>{40, 40, 30, 30, 30, 30, 3, 3}));
    EXPECT_EQ(start, (TPoint{2, 233})); // lane 2: 2.5 x 93.3

    TPlayfield expected(FieldWidth, FieldHeight);
    expected.FrameAndFill();
    expected.FillRect(0, 92, 136, 95, clRed);      // (135, 93) left to x = 0
    expected.FillRect(135, 185, 271, 188, clRed);  // (135, 186) right to 270
    expected.FillRect(269, 93, 272, 187, clRed);   // (270, 93) down to 186
    expected.FillRect(270, 185, 406, 188, clRed);  // (270, 186) right to 405
    expected.FillRect(404, 0, 407, 94, clRed);     // (405, 93) up to row 0
    expected.FillRect(404, 93, 407, 187, clRed);   // (405, 186) up to 93
    expected.FillRect(538, 186, 540, 280, clLime); // lane 2: rows 186 to 279
    EXPECT_TRUE(SamePicture(f, expected));
}

TEST(CrossLayout, StageOneArmRunsFromTheMiddleToTheFrame) {
    struct Case {
        std::int32_t Draw;                     // Random(40); its value mod 4 is the direction
        std::int32_t Left, Top, Right, Bottom; // the arm's pixels, right/bottom exclusive
    };
    const Case cases[] = {
        {0, 269, 0, 272, 141},   // up to row 0
        {5, 270, 139, 541, 142}, // right to x = 540 (clipped)
        {2, 269, 140, 272, 281}, // down to row 280 (clipped)
        {39, 0, 139, 271, 142},  // left to x = 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("draw " + std::to_string(c.Draw));
        TPlayfield f(FieldWidth, FieldHeight);
        ScriptedRandom random({c.Draw, 1, 1}, /*strict=*/true);
        const TPoint start = BuildCross(f, random, 1);
        EXPECT_EQ(random.Ranges, (std::deque<std::int32_t>{40, 2, 2}));
        EXPECT_EQ(start, (TPoint{2, 210})); // lane 1: 1.5 x 140

        TPlayfield expected(FieldWidth, FieldHeight);
        expected.FrameAndFill();
        expected.FillRect(c.Left, c.Top, c.Right, c.Bottom, clRed);
        expected.FillRect(538, 140, 540, 281, clLime); // lane 1: rows 140 to 280
        EXPECT_TRUE(SamePicture(f, expected));
    }
}

TEST(CrossLayout, FirstColumnDrawsFromFortyAndTheOthersFromThirty) {
    for (std::int32_t stage : {1, 2, 10, 55, 100}) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        const std::int32_t cols = stage, rows = (stage + 1) / 2;
        ScriptedRandom random; // plays its seeded generator
        TPlayfield f(FieldWidth, FieldHeight);
        BuildCross(f, random, stage);
        std::deque<std::int32_t> expected(static_cast<std::size_t>(rows), 40);
        expected.insert(expected.end(), static_cast<std::size_t>((cols - 1) * rows), 30);
        expected.push_back(rows + 1); // goal lane
        expected.push_back(rows + 1); // start lane
        EXPECT_EQ(random.Ranges, expected);
    }
}

TEST(CrossLayout, GoalAndStartLanesAreComputedInExtendedPrecision) {
    struct Case {
        std::int32_t Stage, Lane, StartY, GoalTop, GoalBottom;
    };
    const Case cases[] = {
        // d = 280/15: 7.5 x d is 140 exactly, but the extended sum falls just below.
        {27, 7, 139, 130, 148},
        // d = 280/12: 7.5 x d gives 175 in extended precision (174 in double).
        {21, 7, 175, 163, 186},
        {1, 0, 70, 0, 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.Stage));
        const std::int32_t rows = (c.Stage + 1) / 2;
        std::deque<std::int32_t> draws(static_cast<std::size_t>(c.Stage * rows), 0);
        draws.push_back(c.Lane); // goal
        draws.push_back(c.Lane); // start
        ScriptedRandom random(draws, /*strict=*/true);
        TPlayfield f(FieldWidth, FieldHeight);
        EXPECT_EQ(BuildCross(f, random, c.Stage), (TPoint{2, c.StartY}));
        EXPECT_EQ(LimeRows(f, FieldWidth - 1), std::make_pair(c.GoalTop, c.GoalBottom));
        EXPECT_EQ(LimeRows(f, FieldWidth - 2), std::make_pair(c.GoalTop, c.GoalBottom));
    }
}

} // namespace
} // namespace mirelvon
