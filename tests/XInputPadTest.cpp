// The Windows controller: XInput's state word and stick as the game's keys
// (through the shared repeat rules), and the virtual controller of the test
// hook speaking the Linux hook's commands.
#include "core/Types.h"
#include "platform/win32/PadMapping.h"
#include "session/KeyTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirelvon::platform {
namespace {

using Keys = std::vector<int>;

// The key one push of this state gives, from a controller at rest.
Keys KeysOf(const TXInputGamepad& g) {
    TPadKeys pad;
    pad.Sample(PadStateOf({}), 0);
    return pad.Sample(PadStateOf(g), 16);
}

TEST(XInputPad, ButtonsAndStickAsTheGamesKeys) {
    const struct {
        const char* What;
        TXInputGamepad State;
        Keys Want;
    } cases[] = {
        {"D-pad up", {.Buttons = XPadUp}, {vkUp}},
        {"D-pad down", {.Buttons = XPadDown}, {vkDown}},
        {"D-pad left", {.Buttons = XPadLeft}, {vkLeft}},
        {"D-pad right", {.Buttons = XPadRight}, {vkRight}},
        {"A", {.Buttons = XPadA}, {vkReturn}},
        {"Start", {.Buttons = XPadStart}, {vkReturn}},
        {"B", {.Buttons = XPadB}, {vkEscape}},
        {"Back", {.Buttons = XPadBack}, {vkEscape}},
        {"X: the pause key", {.Buttons = XPadX}, {vkPause}},
        {"Y, shoulders, stick clicks: nothing", {.Buttons = 0x83C0}, {}},
        {"triggers and the right stick: nothing",
         {.LeftTrigger = 255, .RightTrigger = 255, .ThumbRX = 32767, .ThumbRY = -32768},
         {}},
        // XInput's stick has up positive; the game's has down positive.
        {"stick pushed up", {.ThumbLY = 20000}, {vkUp}},
        {"stick full up", {.ThumbLY = 32767}, {vkUp}},
        {"stick full down: no overflow on turning it over", {.ThumbLY = -32768}, {vkDown}},
        {"stick left", {.ThumbLX = -32768}, {vkLeft}},
        {"stick right", {.ThumbLX = 20000}, {vkRight}},
        {"stick resting near the middle", {.ThumbLX = 7000, .ThumbLY = -7000}, {}},
        {"D-pad and A together: arrows first", {.Buttons = XPadA | XPadLeft}, {vkLeft, vkReturn}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(KeysOf(c.State), c.Want);
    }
}

TEST(XInputPad, TestHookCommandsDriveTheVirtualController) {
    TVirtualPad pad;
    EXPECT_TRUE(pad.Run("attach"));
    EXPECT_TRUE(pad.Attached);
    EXPECT_TRUE(pad.Run("press a"));
    EXPECT_TRUE(pad.Run("press dpup"));
    EXPECT_EQ(pad.State.Buttons, XPadA | XPadUp);
    EXPECT_TRUE(pad.Run("release a"));
    EXPECT_EQ(pad.State.Buttons, XPadUp);
    // The hook's axes have down positive, as on Linux: -32000 is up.
    EXPECT_TRUE(pad.Run("axis lefty -32000"));
    EXPECT_EQ(KeysOf(pad.State), (Keys{vkUp}));
    EXPECT_TRUE(pad.Run("axis lefty 40000")); // clamped to full down
    EXPECT_EQ(pad.State.ThumbLY, -32767);
    EXPECT_EQ(KeysOf(pad.State), (Keys{vkUp, vkDown})) << "the D-pad still up, the stick down";
    EXPECT_TRUE(pad.Run("axis leftx -99999"));
    EXPECT_EQ(pad.State.ThumbLX, -32768);
    EXPECT_TRUE(pad.Run("")); // an empty line does nothing

    // Not understood: said, and nothing changes.
    const TXInputGamepad before = pad.State;
    for (const char* bad : {"press triangle", "axis rightx 5", "wiggle", "release"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(pad.Run(bad));
        EXPECT_EQ(pad.State.Buttons, before.Buttons);
        EXPECT_EQ(pad.State.ThumbLX, before.ThumbLX);
    }

    EXPECT_TRUE(pad.Run("detach"));
    EXPECT_FALSE(pad.Attached);
    EXPECT_EQ(pad.State.Buttons, 0);
    EXPECT_EQ(pad.State.ThumbLY, 0);
}

} // namespace
} // namespace mirelvon::platform
