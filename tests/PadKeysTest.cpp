// A controller as keys: which buttons and stick deflections press which key,
// one press per push, and the keyboard-like repeat of held directions.
#include "session/PadKeys.h"
#include "core/Types.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirelvon {
namespace {

using Keys = std::vector<int>;

TEST(PadKeys, EachControlPressesItsKeyOncePerPush) {
    const struct {
        const char* What;
        TPadState State;
        int Key;
    } cases[] = {
        {"D-pad left", {.Left = true}, vkLeft},
        {"D-pad up", {.Up = true}, vkUp},
        {"D-pad right", {.Right = true}, vkRight},
        {"D-pad down", {.Down = true}, vkDown},
        {"stick left", {.StickX = -32768}, vkLeft},
        {"stick up", {.StickY = -20000}, vkUp},
        {"stick right", {.StickX = 32767}, vkRight},
        {"stick down", {.StickY = StickPressAt}, vkDown},
        {"A", {.A = true}, vkReturn},
        {"Start", {.Start = true}, vkReturn},
        {"B", {.B = true}, vkEscape},
        {"Back", {.Back = true}, vkEscape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TPadKeys pad;
        EXPECT_EQ(pad.Sample({}, 0), Keys{});
        EXPECT_EQ(pad.Sample(c.State, 16), Keys{c.Key});
        EXPECT_EQ(pad.Sample(c.State, 32), Keys{}) << "held: no second press";
        EXPECT_EQ(pad.Sample({}, 48), Keys{});
        EXPECT_EQ(pad.Sample(c.State, 64), Keys{c.Key}) << "pushed again";
    }
}

TEST(PadKeys, TheStickHasADeadZoneAndLetsGoOnlyWellInside) {
    TPadKeys pad;
    EXPECT_EQ(pad.Sample({.StickX = StickPressAt - 1, .StickY = -(StickPressAt - 1)}, 0), Keys{});
    EXPECT_EQ(pad.Sample({.StickX = StickPressAt}, 16), Keys{vkRight});
    // Wobbling around the press mark is still the same push.
    EXPECT_EQ(pad.Sample({.StickX = StickPressAt - 2000}, 32), Keys{});
    EXPECT_EQ(pad.Sample({.StickX = StickPressAt + 10}, 48), Keys{});
    EXPECT_EQ(pad.Sample({.StickX = StickReleaseAt - 1}, 64), Keys{});
    EXPECT_EQ(pad.Sample({.StickX = StickPressAt}, 80), Keys{vkRight});
}

TEST(PadKeys, ADiagonalPressesBothArrowsAndButtonsComeAfterArrows) {
    TPadKeys pad;
    EXPECT_EQ(pad.Sample({.A = true, .B = true, .StickX = -30000, .StickY = 30000}, 0),
              (Keys{vkLeft, vkDown, vkReturn, vkEscape}));
}

TEST(PadKeys, AHeldDirectionRepeatsLikeAKeyButtonsDoNot) {
    TPadKeys pad;
    const TPadState held{.A = true, .StickY = -32768};
    std::vector<std::int64_t> upAt, returnAt;
    // Sampled every 16 ms for a second.
    std::int64_t last = 0;
    for (std::int64_t t = 0; t < 1000; last = t, t += 16)
        for (int key : pad.Sample(held, t)) {
            if (key == vkUp) upAt.push_back(t);
            if (key == vkReturn) returnAt.push_back(t);
        }
    EXPECT_EQ(returnAt, std::vector<std::int64_t>{0});
    ASSERT_GE(upAt.size(), 3u);
    EXPECT_EQ(upAt[0], 0);
    EXPECT_EQ(upAt[1], 400); // the first repeat after 400 ms
    // Then every 60 ms on average, each on the first sample at or after its time.
    for (std::size_t i = 2; i < upAt.size(); ++i) {
        const std::int64_t due = 400 + 60 * static_cast<std::int64_t>(i - 1);
        EXPECT_GE(upAt[i], due);
        EXPECT_LT(upAt[i], due + 16);
    }
    EXPECT_EQ(upAt.size(), static_cast<std::size_t>(2 + (last - 400) / 60));
}

TEST(PadKeys, ALateSampleGivesOneRepeatNotABurst) {
    TPadKeys pad;
    const TPadState held{.Left = true};
    EXPECT_EQ(pad.Sample(held, 0), Keys{vkLeft});
    EXPECT_EQ(pad.Sample(held, 2000), Keys{vkLeft}); // the loop slept long
    EXPECT_EQ(pad.Sample(held, 2030), Keys{});
    EXPECT_EQ(pad.Sample(held, 2060), Keys{vkLeft});
}

} // namespace
} // namespace mirelvon
