// Picture comparisons shared by the layout tests.
#pragma once

#include "core/Playfield.h"

#include <gtest/gtest.h>

#include <utility>

namespace mirelvon::test {

// Same size and every pixel equal; names the first pixel that differs.
inline ::testing::AssertionResult SamePicture(const TPlayfield& actual,
                                              const TPlayfield& expected) {
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
        return ::testing::AssertionFailure() << "sizes differ";
    for (std::int32_t y = 0; y < actual.Height(); ++y)
        for (std::int32_t x = 0; x < actual.Width(); ++x)
            if (actual.PixelAt(x, y) != expected.PixelAt(x, y))
                return ::testing::AssertionFailure()
                       << "first difference at (" << x << ", " << y << "): " << std::hex
                       << actual.PixelAt(x, y) << " instead of " << expected.PixelAt(x, y);
    return ::testing::AssertionSuccess();
}

// The rows of column x that are lime, as [first, last]; {-1, -1} if none.
inline std::pair<std::int32_t, std::int32_t> LimeRows(const TPlayfield& f, std::int32_t x) {
    std::int32_t first = -1, last = -1;
    for (std::int32_t y = 0; y < f.Height(); ++y)
        if (f.PixelAt(x, y) == clLime) {
            if (first < 0) first = y;
            last = y;
        }
    return {first, last};
}

} // namespace mirelvon::test
