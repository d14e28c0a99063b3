// Every layout at every stage: what the dot can rely on whatever the draws
// (frame intact, walls three pixels thick, start on floor, goal across the
// right band), the choice of Random mode, and builds that cannot be made.
#include "TestSupport.h"
#include "stages/Builders.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirelvon {
namespace {

using test::ScriptedRandom;

// Checks one finished layout. Reads the raster directly: it runs on every
// layout of every stage for many seeds.
// `scratch` is reused from layout to layout.
::testing::AssertionResult LayoutIsSound(const TPlayfield& f, TPoint start,
                                         std::vector<std::uint8_t>& scratch) {
    const std::int32_t w = f.Width(), h = f.Height();
    const TColor* px = f.Pixels().data();
    auto at = [&](std::int32_t x, std::int32_t y) { return px[y * w + x]; };
    auto fail = [](std::int32_t x, std::int32_t y) {
        return ::testing::AssertionFailure() << "at (" << x << ", " << y << "): ";
    };

    if (start.X != PenWidth - 1 || start.Y < 2 || start.Y >= h - 2)
        return ::testing::AssertionFailure() << "start (" << start.X << ", " << start.Y << ")";
    if (at(start.X, start.Y) != clWhite) return fail(start.X, start.Y) << "start is not floor";

    // The band: red along the top, left and bottom; red or goal on the right.
    // No lime anywhere but in the right band.
    std::int32_t goalTop = -1, goalBottom = -1;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const TColor c = at(x, y);
            const bool rightBand = x >= w - 2;
            const bool band = rightBand || x < 2 || y < 2 || y >= h - 2;
            if (c == clLime) {
                if (!rightBand) return fail(x, y) << "goal outside the right band";
                if (x == w - 1) {
                    if (goalTop < 0)
                        goalTop = y;
                    else if (goalBottom != y - 1)
                        return fail(x, y) << "goal in two pieces";
                    goalBottom = y;
                }
            } else if (band && c != clRed) {
                return fail(x, y) << "frame broken";
            }
        }
    if (goalTop < 0) return ::testing::AssertionFailure() << "no goal";
    if (goalBottom - goalTop < 4)
        return ::testing::AssertionFailure()
               << "goal only rows " << goalTop << " to " << goalBottom;
    // The goal covers both columns of the band over its whole length.
    for (std::int32_t y = 0; y < h; ++y)
        if ((at(w - 2, y) == clLime) != (y >= goalTop && y <= goalBottom))
            return fail(w - 2, y) << "goal does not cover the band";

    // Walls three pixels thick: every red pixel inside the band belongs to a
    // solid red 3 x 3 block. Byte masks, row by row: red; three red in a row
    // from here; a solid block with its top-left here; covered by a block.
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    scratch.assign(4 * n, 0);
    std::uint8_t* red = scratch.data();
    std::uint8_t* across = red + n;
    std::uint8_t* solid = across + n;
    std::uint8_t* covered = solid + n;
    for (std::size_t i = 0; i < n; ++i)
        red[i] = px[i] == clRed;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x + 2 < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * w + x);
            across[i] = red[i] & red[i + 1] & red[i + 2];
        }
    for (std::int32_t y = 0; y + 2 < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * w + x);
            solid[i] = across[i] & across[i + w] & across[i + 2 * w];
        }
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            if (!solid[static_cast<std::size_t>(y * w + x)]) continue;
            for (std::int32_t dy = 0; dy < 3; ++dy)
                for (std::int32_t dx = 0; dx < 3; ++dx)
                    covered[static_cast<std::size_t>((y + dy) * w + x + dx)] = 1;
        }
    for (std::int32_t y = 2; y < h - 2; ++y)
        for (std::int32_t x = 2; x < w - 2; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * w + x);
            if (red[i] && !covered[i]) return fail(x, y) << "wall thinner than three pixels";
        }
    return ::testing::AssertionSuccess();
}

TEST(Layouts, EveryModeAtEveryStageIsSound) {
    // A build that read or wrote outside the raster would throw, so a build
    // without a throw also shows it kept inside. Every build draws the whole
    // field, so one field serves them all.
    TPlayfield f(FieldWidth, FieldHeight);
    std::vector<std::uint8_t> scratch;
    for (std::int32_t mode : {mdNormal, mdCross, mdMaze, mdRandom})
        for (std::int32_t stage = 1; stage <= 100; ++stage)
            for (std::uint64_t k = 0; k < (mode == mdRandom ? 1u : 3u); ++k) {
                const std::uint64_t seed = (k * 1000 + static_cast<std::uint64_t>(stage)) * 10 +
                                           static_cast<std::uint64_t>(mode);
                SCOPED_TRACE(testing::Message()
                             << ModeName(mode) << " stage " << stage << " seed " << seed);
                f.FillRect(0, 0, FieldWidth, FieldHeight, clBlack); // the last trail
                TGameRandom random(seed);
                TPoint start;
                ASSERT_NO_THROW(start = BuildLayout(f, random, stage, mode));
                ASSERT_TRUE(LayoutIsSound(f, start, scratch));
            }
}

TEST(Layouts, LowestAndHighestDrawsStillGiveSoundLayouts) {
    // Every draw at its lowest, then every draw at its highest: goals and
    // starts at the very top and bottom, arms all up or all left/down.
    class Extreme final : public IRandom {
      public:
        explicit Extreme(bool high) : high_(high) {}
        std::int32_t Random(std::int32_t n) override { return high_ ? n - 1 : 0; }

      private:
        bool high_;
    };
    TPlayfield f(FieldWidth, FieldHeight);
    std::vector<std::uint8_t> scratch;
    for (bool high : {false, true})
        for (std::int32_t mode : {mdNormal, mdCross, mdMaze})
            for (std::int32_t stage : {1, 2, 3, 9, 27, 28, 99, 100}) {
                SCOPED_TRACE(testing::Message()
                             << ModeName(mode) << " stage " << stage << (high ? " high" : " low"));
                Extreme random(high);
                TPoint start;
                ASSERT_NO_THROW(start = BuildLayout(f, random, stage, mode));
                ASSERT_TRUE(LayoutIsSound(f, start, scratch));
            }
}

std::vector<TColor> Picture(const TPlayfield& f) {
    return f.Pixels();
}

TEST(RandomMode, DrawsTheChoiceFirstThenBuildsAsTheChosenMode) {
    for (std::int32_t choice = 0; choice < 3; ++choice)
        for (std::int32_t stage : {1, 7, 30}) {
            SCOPED_TRACE(testing::Message() << "choice " << choice << " stage " << stage);
            // Both sources play the same seeded sequence once the script is used up.
            ScriptedRandom randomMode({choice});
            TPlayfield viaRandom(FieldWidth, FieldHeight);
            const TPoint a = BuildLayout(viaRandom, randomMode, stage, mdRandom);

            ScriptedRandom ownMode;
            TPlayfield direct(FieldWidth, FieldHeight);
            const TPoint b = BuildLayout(direct, ownMode, stage, choice);

            EXPECT_EQ(a, b);
            EXPECT_EQ(Picture(viaRandom), Picture(direct));
            std::deque<std::int32_t> expected = ownMode.Ranges;
            expected.push_front(3);
            EXPECT_EQ(randomMode.Ranges, expected);
        }
}

TEST(RandomMode, EachBuilderIsChosenAboutAThirdOfTheTime) {
    // Told apart by their first draw on a small field 80 pixels high:
    // Normal's goal Random(30), Cross's arm Random(40), Maze's key Random(100).
    ScriptedRandom random; // plays its seeded generator
    TPlayfield f(120, 80);
    std::int32_t normal = 0, cross = 0, maze = 0;
    const std::int32_t builds = 3000;
    for (std::int32_t i = 0; i < builds; ++i) {
        random.Ranges.clear();
        BuildLayout(f, random, 1, mdRandom);
        ASSERT_GE(random.Ranges.size(), 2u);
        ASSERT_EQ(random.Ranges[0], 3);
        switch (random.Ranges[1]) {
        case 30:
            ++normal;
            break;
        case 40:
            ++cross;
            break;
        case 100:
            ++maze;
            break;
        default:
            FAIL() << "unexpected first draw Random(" << random.Ranges[1] << ")";
        }
    }
    // A third is 1000; 100 either way is about four standard deviations.
    for (std::int32_t count : {normal, cross, maze}) {
        EXPECT_GT(count, 900);
        EXPECT_LT(count, 1100);
    }
}

TEST(Layouts, BuildsThatCannotBeMadeSayWhyAndDrawNothing) {
    auto untouched = [](const TPlayfield& f) {
        for (TColor c : f.Pixels())
            if (c != clBlack) return false;
        return true;
    };
    // Modes without a layout (3 is "Bitmap", never selected).
    for (std::int32_t mode : {std::int32_t{mdBitmap}, -1, 5, 99}) {
        TPlayfield f(FieldWidth, FieldHeight);
        f.FillRect(0, 0, FieldWidth, FieldHeight, clBlack);
        ScriptedRandom random;
        EXPECT_THROW(BuildLayout(f, random, 1, mode), std::invalid_argument) << mode;
        EXPECT_TRUE(random.Ranges.empty());
        EXPECT_TRUE(untouched(f));
    }
    // Stages below 1, for every mode with a layout.
    for (std::int32_t mode : {mdNormal, mdCross, mdMaze, mdRandom})
        for (std::int32_t stage : {0, -3}) {
            TPlayfield f(FieldWidth, FieldHeight);
            f.FillRect(0, 0, FieldWidth, FieldHeight, clBlack);
            ScriptedRandom random;
            EXPECT_THROW(BuildLayout(f, random, stage, mode), std::invalid_argument)
                << ModeName(mode) << " stage " << stage;
            EXPECT_TRUE(untouched(f));
        }
    // A field with no room for the Normal goal, and no field at all.
    TPlayfield low(FieldWidth, 50);
    ScriptedRandom random;
    EXPECT_THROW(BuildNormal(low, random, 1), std::invalid_argument);
    TPlayfield none;
    EXPECT_THROW(BuildMaze(none, random, 1), std::invalid_argument);
    EXPECT_THROW(BuildCross(none, random, 1), std::invalid_argument);
}

} // namespace
} // namespace mirelvon
