// The raster: frame, 3-pixel lines, clipping, rows painted from bits, copies.
#include "core/Playfield.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirelvon {
namespace {

TEST(Playfield, FrameIsATwoPixelRedBandAroundWhiteFloor) {
    TPlayfield f(FieldWidth, FieldHeight);
    f.FrameAndFill();
    for (std::int32_t y = 0; y < f.Height(); ++y)
        for (std::int32_t x = 0; x < f.Width(); ++x) {
            // Columns 0 and 1 and the last two are band, and rows likewise, so the corners are red
            // as well. The fatal ASSERT ends the test at the first wrong pixel instead of
            // reporting thousands.
            const bool band = x < 2 || y < 2 || x >= f.Width() - 2 || y >= f.Height() - 2;
            ASSERT_EQ(f.PixelAt(x, y), band ? clRed : clWhite) << x << "," << y;
        }
}

TEST(Playfield, LinesAreThreePixelsWideCentredAndCoverBothEnds) {
    TPlayfield f(40, 30);
    f.FillRect(0, 0, 40, 30, clWhite);
    f.Line({10, 5}, {10, 20}, clRed);  // vertical
    f.Line({20, 12}, {30, 12}, clRed); // horizontal
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 40; ++x) {
            // A line centred on x = 10 covers columns 9 to 11. Its width does not lengthen it:
            // rows 5 and 20 are painted, rows 4 and 21 stay white.
            const bool v = x >= 9 && x <= 11 && y >= 5 && y <= 20;
            const bool h = y >= 11 && y <= 13 && x >= 20 && x <= 30;
            ASSERT_EQ(f.PixelAt(x, y), (v || h) ? clRed : clWhite) << x << "," << y;
        }
}

TEST(Playfield, GoalLineOnTheRightEdgeCoversTheBandAndClipsOutside) {
    TPlayfield f(FieldWidth, FieldHeight);
    f.FrameAndFill();
    // Centred on the last column, the line would cover FieldWidth - 2 to FieldWidth; the outermost
    // column lies outside and is dropped. What remains hides exactly the two-pixel band.
    f.Line({FieldWidth - 1, 100}, {FieldWidth - 1, 150}, clLime);
    for (std::int32_t y = 100; y <= 150; ++y) {
        EXPECT_EQ(f.PixelAt(FieldWidth - 1, y), clLime);
        EXPECT_EQ(f.PixelAt(FieldWidth - 2, y), clLime);
        EXPECT_EQ(f.PixelAt(FieldWidth - 3, y), clWhite);
    }
    EXPECT_EQ(f.PixelAt(FieldWidth - 1, 99), clRed);
    EXPECT_EQ(f.PixelAt(FieldWidth - 1, 151), clRed);
}

TEST(Playfield, WhiteLineOverAWallOpensIt) {
    TPlayfield f(50, 50);
    f.FillRect(0, 0, 50, 50, clWhite);
    f.Line({25, 0}, {25, 50}, clRed);
    // Order matters here: the white has to come after the red. It covers the same columns, 24 to
    // 26, so no red sliver is left in rows 10 to 20.
    f.Line({25, 10}, {25, 20}, clWhite);
    for (std::int32_t x = 24; x <= 26; ++x) {
        EXPECT_EQ(f.PixelAt(x, 9), clRed);
        EXPECT_EQ(f.PixelAt(x, 15), clWhite);
        EXPECT_EQ(f.PixelAt(x, 21), clRed);
    }
}

TEST(Playfield, DiagonalLinesStayThickAndFarPointsAreClipped) {
    TPlayfield f(20, 20);
    f.FillRect(0, 0, 20, 20, clWhite);
    f.Line({-5, -5}, {25, 25}, clRed);
    for (std::int32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(f.PixelAt(i, i), clRed);
        // At i = 0 the left neighbour would be x = -1, outside the field.
        if (i > 0) {
            EXPECT_EQ(f.PixelAt(i - 1, i), clRed);
        }
    }
    // The distance between these ends is 4294967295, more than a signed 32-bit difference can
    // hold.
    f.Line({INT32_MIN, 3}, {INT32_MAX, 3}, clLime); // must not hang or write outside
    EXPECT_EQ(f.PixelAt(0, 3), clLime);
    EXPECT_EQ(f.PixelAt(19, 3), clLime);
}

TEST(Playfield, PaintRowTakesInkWhereBitsAreSetAcrossWordsAndRefusesBadRows) {
    // Four words of bits: one mixed, one empty, one full and a ragged last.
    TPlayfield f(200, 4);
    f.FillRect(0, 0, 200, 4, clBlack);
    // Drops the area FillRect marked, so that the later TakeDirty reports PaintRow's work alone.
    f.TakeDirty();
    std::vector<std::uint64_t> bits(4, 0);
    // Column x is bit x % 64 of word x / 64, lowest bit first: column 199 is bit 7 of word 3.
    auto set = [&](std::int32_t x) { bits[x / 64] |= std::uint64_t{1} << (x % 64); };
    for (std::int32_t x : {0, 3, 4, 63, 192, 199})
        set(x);
    bits[2] = ~std::uint64_t{0};
    bits[3] |= std::uint64_t{1} << 30; // past the right edge: ignored
    f.PaintRow(2, bits, clRed, clWhite);
    for (std::int32_t x = 0; x < 200; ++x) {
        const bool ink = (bits[x / 64] >> (x % 64) & 1) != 0;
        ASSERT_EQ(f.PixelAt(x, 2), ink ? clRed : clWhite) << x;
        ASSERT_EQ(f.PixelAt(x, 1), clBlack) << x; // other rows untouched
        ASSERT_EQ(f.PixelAt(x, 3), clBlack) << x;
    }
    // Right and bottom are exclusive, so this is the whole of row 2 and nothing else.
    EXPECT_EQ(f.TakeDirty(), (TRect{0, 2, 200, 3}));
    EXPECT_THROW(f.PaintRow(4, bits, clRed, clWhite), std::out_of_range);
    EXPECT_THROW(f.PaintRow(-1, bits, clRed, clWhite), std::out_of_range);
    // Three words hold 192 columns, too few for a width of 200.
    bits.pop_back();
    EXPECT_THROW(f.PaintRow(0, bits, clRed, clWhite), std::invalid_argument);
    EXPECT_EQ(f.PixelAt(0, 0), clBlack);
    // The area was taken above, so a refused call that had marked anything would show here.
    EXPECT_TRUE(f.Dirty().Empty());
}

TEST(Playfield, CopyIsExactAndOutsideAccessIsRefused) {
    TPlayfield a(FieldWidth, FieldHeight), b;
    a.FrameAndFill();
    // One pixel off the usual pattern, so a copy that merely framed and filled b again would fail.
    a.SetPixel(7, 9, clBlack);
    CopyPicture(a, b);
    EXPECT_EQ(b.Width(), FieldWidth);
    EXPECT_EQ(b.Pixels(), a.Pixels());
    EXPECT_THROW(a.PixelAt(FieldWidth, 0), std::out_of_range);
    EXPECT_THROW(a.SetPixel(-1, 0, clRed), std::out_of_range);
}

} // namespace
} // namespace mirelvon
