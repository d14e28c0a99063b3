// The Normal layout: where the walls stand, where their openings fall, and
// the order in which the goal, the openings and the start are drawn.
#include "PictureCheck.h"
#include "TestSupport.h"
#include "stages/Builders.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace mirelvon {
namespace {

using test::SamePicture;
using test::ScriptedRandom;

struct TWall {
    std::int32_t X;
    std::int32_t R; // the drawn opening height
};

// The Normal picture from its numbers, rectangle by rectangle: frame, goal
// rows g..g+50 over the right band, then each wall with its opening from
// r+3 to r+47.
TPlayfield NormalPicture(std::int32_t g, const std::vector<TWall>& walls) {
    TPlayfield f(FieldWidth, FieldHeight);
    f.FrameAndFill();
    f.FillRect(FieldWidth - 2, g, FieldWidth, g + 51, clLime);
    for (const TWall& w : walls) {
        f.FillRect(w.X - 1, 0, w.X + 2, FieldHeight, clRed);
        f.FillRect(w.X - 1, w.R + 3, w.X + 2, w.R + 48, clWhite);
    }
    return f;
}

TEST(NormalLayout, StageOneHasOneWallInTheMiddleWithOneOpening) {
    TPlayfield f(FieldWidth, FieldHeight);
    ScriptedRandom random({100, 50, 120}, /*strict=*/true);
    const TPoint start = BuildNormal(f, random, 1);
    EXPECT_EQ(start, (TPoint{2, 125}));
    EXPECT_EQ(random.Ranges, (std::deque<std::int32_t>{230, 230, 270}));
    EXPECT_TRUE(SamePicture(f, NormalPicture(100, {{270, 50}})));
}

TEST(NormalLayout, DrawsGoalThenOpeningsLeftToRightThenStart) {
    // The extreme openings: the highest (r = 0) and the lowest (r = 229).
    TPlayfield f(FieldWidth, FieldHeight);
    ScriptedRandom random({7, 0, 100, 229, 269}, /*strict=*/true);
    const TPoint start = BuildNormal(f, random, 3);
    EXPECT_EQ(start, (TPoint{2, 274}));
    EXPECT_EQ(random.Ranges, (std::deque<std::int32_t>{230, 230, 230, 230, 270}));
    EXPECT_TRUE(SamePicture(f, NormalPicture(7, {{135, 0}, {270, 100}, {405, 229}})));

    // An opening never joins the frame's band: three rows of wall stay above
    // the highest and below the lowest.
    for (std::int32_t x = 134; x <= 136; ++x) {
        EXPECT_EQ(f.PixelAt(x, 2), clRed);
        EXPECT_EQ(f.PixelAt(x, 3), clWhite);
    }
    for (std::int32_t x = 404; x <= 406; ++x) {
        EXPECT_EQ(f.PixelAt(x, 276), clWhite);
        EXPECT_EQ(f.PixelAt(x, 277), clRed);
    }
}

// Wall i of stage S stands at W / (S + 1) x i rounded, halves away from zero.
std::int32_t ExactWallX(std::int32_t stage, std::int32_t i) {
    const std::int64_t num = 2LL * FieldWidth * i + (stage + 1), den = 2LL * (stage + 1);
    return static_cast<std::int32_t>(num / den);
}

TEST(NormalLayout, WallsStandAtRoundedEqualSpacingAtEveryStage) {
    for (std::int32_t stage = 1; stage <= 100; ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        // Goal and every opening at the top, so row 150 crosses whole walls.
        std::deque<std::int32_t> draws(static_cast<std::size_t>(stage) + 2, 0);
        ScriptedRandom random(draws, /*strict=*/true);
        TPlayfield f(FieldWidth, FieldHeight);
        BuildNormal(f, random, stage);
        ASSERT_EQ(random.Left(), 0u);

        std::set<std::int32_t> expected = {0, 1, FieldWidth - 2, FieldWidth - 1};
        for (std::int32_t i = 1; i <= stage; ++i)
            for (std::int32_t dx = -1; dx <= 1; ++dx)
                expected.insert(ExactWallX(stage, i) + dx);
        std::set<std::int32_t> red;
        for (std::int32_t x = 0; x < FieldWidth; ++x)
            if (f.PixelAt(x, 150) == clRed) red.insert(x);
        ASSERT_EQ(red, expected);
    }
    // Halves round away from zero: stage 7's third wall at 202.5 stands at 203.
    EXPECT_EQ(ExactWallX(7, 3), 203);
    // The last wall of stage 100 stands at 535, clear of the right band.
    EXPECT_EQ(ExactWallX(100, 100), 535);
}

TEST(NormalLayout, LastWallOfStageHundredLeavesTheRightBandAlone) {
    TPlayfield f(FieldWidth, FieldHeight);
    TGameRandom random(2024);
    BuildNormal(f, random, 100);
    std::int32_t wallRows = 0;
    for (std::int32_t y = 2; y < FieldHeight - 2; ++y) {
        if (f.PixelAt(535, y) == clRed) {
            ++wallRows;
            EXPECT_EQ(f.PixelAt(534, y), clRed);
            EXPECT_EQ(f.PixelAt(536, y), clRed);
        }
        EXPECT_EQ(f.PixelAt(537, y), clWhite) << y;
    }
    EXPECT_EQ(wallRows, FieldHeight - 4 - 45); // all but its 45-row opening
}

} // namespace
} // namespace mirelvon
