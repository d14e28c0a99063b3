// A game controller as the game's keys: the D-pad and the left stick are the
// arrow keys, A and Start are Return, B and Back are Esc, X is the pause key. The front end
// samples each controller now and then and hands its state in; out come the
// key codes the game would have had from the keyboard. A direction repeats
// while it is held, like a key: the first repeat after 400 ms, then one
// every 60 ms. The buttons give one press per push.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace mirelvon {

// One controller at one moment. Stick axes run from -32768 to 32767, down
// and right positive.
struct TPadState {
    bool Up = false, Down = false, Left = false, Right = false; // the D-pad
    bool A = false, B = false, Start = false, Back = false, X = false;
    std::int32_t StickX = 0, StickY = 0;
};

// The stick presses a direction past this deflection and lets it go again
// only below the smaller one, so a stick resting near the mark does not
// chatter.
constexpr std::int32_t StickPressAt = 16000;
constexpr std::int32_t StickReleaseAt = 12000;
constexpr std::int64_t PadRepeatDelayMs = 400;
constexpr std::int64_t PadRepeatEveryMs = 60;

class TPadKeys {
  public:
    // The keys the controller pressed since the last sample, arrows first
    // (Left, Up, Right, Down), then Return, then Esc, then Pause. A sample that comes late
    // gives at most one repeat per direction.
    std::vector<int> Sample(const TPadState& state, std::int64_t nowMs);

  private:
    enum { kLeft, kUp, kRight, kDown, kReturn, kEscape, kPause, kCount };
    struct THeld {
        bool Down = false;
        std::int64_t NextRepeat = 0;
    };
    std::array<THeld, kCount> held_{};
};

} // namespace mirelvon
