// The arithmetic the front ends share: the clock's 32-bit wrap and the whole
// scale factor of the window on a dense screen.
#include "session/MsCounter.h"
#include "session/WholeScale.h"

#include <gtest/gtest.h>

namespace mirelvon {
namespace {

TEST(MsCounter, CountsOnAcrossTheWrap) {
    TMsCounter c;
    EXPECT_EQ(c.Extend(0xFFFFFF00u), 0xFFFFFF00ll);
    EXPECT_EQ(c.Extend(0xFFFFFFFFu), 0xFFFFFFFFll);
    EXPECT_EQ(c.Extend(0x00000031u), 0x100000031ll); // 50 ms later, past the wrap
    EXPECT_EQ(c.Extend(0x00000031u), 0x100000031ll); // no time passed
    EXPECT_EQ(c.Extend(0xFFFFFFF0u), 0x1FFFFFFF0ll);
    EXPECT_EQ(c.Extend(0x10u), 0x200000010ll); // a second wrap
}

TEST(MsCounter, StartsAtTheFirstReading) {
    TMsCounter c;
    EXPECT_EQ(c.Extend(12345u), 12345);
    EXPECT_EQ(c.Extend(12395u), 12395);
}

TEST(WholeScale, RoundsTheDpiAndFitsTheWorkArea) {
    struct Case {
        double Dpi;
        std::int32_t AvailW, AvailH, Want;
    } cases[] = {
        {96, 1920, 1040, 1},   {120, 1920, 1040, 1}, // 125 %: no whole factor yet
        {144, 1920, 1040, 2},  {192, 1920, 1040, 2}, // 150 % rounds up, 200 %
        {288, 3840, 2100, 3},  {288, 1600, 1000, 2}, // 300 %, but only room for 2
        {192, 1000, 650, 1},   {0, 1920, 1040, 1},   // no room; an unknown DPI
        {384, 2176, 1324, 4},  {384, 2175, 1324, 3}, // exactly fits, one pixel short
        {1e12, 3840, 2160, 6},                       // an absurd density, no overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(WholeScale(c.Dpi, 540, 321, 16, 39, c.AvailW, c.AvailH), c.Want)
            << c.Dpi << " dpi in " << c.AvailW << "x" << c.AvailH;
}

} // namespace
} // namespace mirelvon
