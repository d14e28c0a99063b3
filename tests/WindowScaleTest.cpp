// Whole-number scaling of the window's picture: the largest factor that
// fits, the picture centred in a fullscreen area, and the window's factor
// stepped by the scale keys.
#include "session/WindowScale.h"

#include <gtest/gtest.h>

namespace mirelvon {
namespace {

constexpr TSize Window{540, 321};

TEST(WindowScale, TheLargestWholeFactorThatFitsBothWays) {
    const struct {
        TSize Area;
        std::int32_t Scale;
    } cases[] = {
        {{1920, 1080}, 3}, // 1080 / 321 is 3.36: the height decides
        {{1620, 963}, 3},  // an exact fit
        {{1619, 963}, 2},  // one pixel short across
        {{1620, 962}, 2},  // one pixel short down
        {{3840, 2160}, 6}, // 3840 / 540 is 7.1, 2160 / 321 is 6.7
        {{1280, 1024}, 2}, {{540, 321}, 1},
        {{400, 300}, 1}, // not even the picture fits: it is never shrunk
        {{0, 0}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LargestWholeScale(Window, c.Area), c.Scale)
            << c.Area.Width << " x " << c.Area.Height;
}

TEST(WindowScale, ThePictureIsCentredWithAnOddPixelRightAndBelow) {
    EXPECT_EQ(CentredPicture(Window, 3, {1920, 1080}), (TBox{150, 58, 1620, 963}));
    EXPECT_EQ(CentredPicture(Window, 1, {540, 321}), (TBox{0, 0, 540, 321}));
    EXPECT_EQ(CentredPicture(Window, 2, {1081, 643}), (TBox{0, 0, 1080, 642}));
    EXPECT_EQ(CentredPicture(Window, 2, {1280, 1024}), (TBox{100, 191, 1080, 642}));
    // Larger than the area: centred all the same, cut on both sides.
    EXPECT_EQ(CentredPicture(Window, 1, {500, 301}), (TBox{-20, -10, 540, 321}));
}

TEST(WindowScale, TheScaleKeysStepFromOneToTheLargestThatFits) {
    const struct {
        std::int32_t Current;
        int Step;
        std::int32_t Largest, Next;
    } cases[] = {
        {1, +1, 3, 2},
        {2, +1, 3, 3},
        {3, +1, 3, 3},
        {3, -1, 3, 2},
        {1, -1, 3, 1},
        // A factor remembered from a larger screen comes down into range.
        {5, -1, 3, 3},
        {5, +1, 3, 3},
        // A screen too small for even one factor still keeps 1.
        {1, +1, 0, 1},
        {1, +1, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepWindowScale(c.Current, c.Step, c.Largest), c.Next)
            << c.Current << " " << c.Step << " " << c.Largest;
}

} // namespace
} // namespace mirelvon
