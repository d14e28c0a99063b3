// What an XInput controller's state means to the game, and the virtual
// controller of the test hook; plain code without the system's headers, so
// the unit suite checks it on every system. XInput reports the buttons as
// bits of one word and the stick with up positive; the game's controller
// state has down positive, as the keyboard's rows run.
#pragma once

#include "session/PadKeys.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

namespace mirelvon::platform {

// The buttons' bits in XInput's state word.
enum : std::uint16_t {
    XPadUp = 0x0001,
    XPadDown = 0x0002,
    XPadLeft = 0x0004,
    XPadRight = 0x0008,
    XPadStart = 0x0010,
    XPadBack = 0x0020,
    XPadA = 0x1000,
    XPadB = 0x2000,
    XPadX = 0x4000,
    XPadY = 0x8000,
};

// XInput's gamepad state, laid out as the system fills it.
struct TXInputGamepad {
    std::uint16_t Buttons = 0;
    std::uint8_t LeftTrigger = 0, RightTrigger = 0;
    std::int16_t ThumbLX = 0, ThumbLY = 0, ThumbRX = 0, ThumbRY = 0;
};
static_assert(sizeof(TXInputGamepad) == 12, "XInput's gamepad state is 12 bytes");

inline TPadState PadStateOf(const TXInputGamepad& g) {
    TPadState s;
    s.Up = (g.Buttons & XPadUp) != 0;
    s.Down = (g.Buttons & XPadDown) != 0;
    s.Left = (g.Buttons & XPadLeft) != 0;
    s.Right = (g.Buttons & XPadRight) != 0;
    s.A = (g.Buttons & XPadA) != 0;
    s.B = (g.Buttons & XPadB) != 0;
    s.Start = (g.Buttons & XPadStart) != 0;
    s.Back = (g.Buttons & XPadBack) != 0;
    s.X = (g.Buttons & XPadX) != 0;
    s.StickX = g.ThumbLX;
    // Up is positive in XInput: turned over, full up (32767) is -32767 and
    // full down (-32768) stays inside the range as 32767.
    s.StickY = std::min<std::int32_t>(-static_cast<std::int32_t>(g.ThumbLY), 32767);
    return s;
}

// The virtual controller of the test hook, driven by one command a line in
// the language of the Linux build's hook: "attach", "detach", "press BUTTON",
// "release BUTTON" (a, b, x, y, start, back, dpup, dpdown, dpleft, dpright),
// "axis AXIS VALUE" (leftx, lefty with down positive, -32768 to 32767).
struct TVirtualPad {
    bool Attached = false;
    TXInputGamepad State;

    // Carries out one command; false when it is not understood.
    bool Run(const std::string& commandLine) {
        std::istringstream line(commandLine);
        std::string command, name;
        long value = 0;
        line >> command >> name >> value;
        if (command.empty()) return true;
        if (command == "attach" || command == "detach") {
            Attached = command == "attach";
            State = {};
            return true;
        }
        if (command == "press" || command == "release") {
            static constexpr struct {
                const char* Name;
                std::uint16_t Bit;
            } buttons[] = {{"a", XPadA},          {"b", XPadB},         {"x", XPadX},
                           {"y", XPadY},          {"start", XPadStart}, {"back", XPadBack},
                           {"dpup", XPadUp},      {"dpdown", XPadDown}, {"dpleft", XPadLeft},
                           {"dpright", XPadRight}};
            for (const auto& b : buttons)
                if (name == b.Name) {
                    if (command == "press")
                        State.Buttons = static_cast<std::uint16_t>(State.Buttons | b.Bit);
                    else
                        State.Buttons = static_cast<std::uint16_t>(State.Buttons & ~b.Bit);
                    return true;
                }
            return false;
        }
        if (command == "axis" && (name == "leftx" || name == "lefty")) {
            const long v = std::clamp<long>(value, -32768, 32767);
            if (name == "leftx")
                State.ThumbLX = static_cast<std::int16_t>(v);
            else // down positive in the command, up positive in XInput
                State.ThumbLY = static_cast<std::int16_t>(std::min<long>(-v, 32767));
            return true;
        }
        return false;
    }
};

} // namespace mirelvon::platform
