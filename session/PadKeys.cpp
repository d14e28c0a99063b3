// Controller state to key presses, with keyboard-like repeat of directions.
#include "session/PadKeys.h"

#include "core/Types.h"
#include "session/KeyTable.h"

namespace mirelvon {

namespace {
// Whether one half of a stick axis holds its direction, given whether it did.
bool StickHolds(std::int32_t deflection, bool wasHeld) {
    // A direction already held at 13000 stays held, while a stick that rises from rest to 13000
    // does not press yet.
    return deflection >= (wasHeld ? StickReleaseAt : StickPressAt);
}
} // namespace

std::vector<int> TPadKeys::Sample(const TPadState& s, std::int64_t nowMs) {
    // The held_ flags read here are still those of the last sample; the loop below updates them.
    const std::array<bool, kCount> down{
        s.Left || StickHolds(-s.StickX, held_[kLeft].Down),
        s.Up || StickHolds(-s.StickY, held_[kUp].Down),
        s.Right || StickHolds(s.StickX, held_[kRight].Down),
        s.Down || StickHolds(s.StickY, held_[kDown].Down),
        s.A || s.Start,
        s.B || s.Back,
        s.X,
    };
    static constexpr std::array<int, kCount> codes{vkLeft,   vkUp,     vkRight, vkDown,
                                                   vkReturn, vkEscape, vkPause};
    std::vector<int> keys;
    for (int k = 0; k < kCount; ++k) {
        THeld& h = held_[k];
        const bool repeats = k < kReturn;
        if (!down[k]) {
            h.Down = false;
        } else if (!h.Down) {
            h.Down = true;
            // A press at 0 ms repeats at 400, then 460. Adding to the due time, not to nowMs,
            // keeps that beat when a sample comes at 405.
            h.NextRepeat = nowMs + PadRepeatDelayMs;
            keys.push_back(codes[k]);
        } else if (repeats && nowMs >= h.NextRepeat) {
            h.NextRepeat += PadRepeatEveryMs;
            // After a long gap the missed repeats are dropped: due at 400 but sampled at 600, the
            // next falls at 660.
            if (h.NextRepeat <= nowMs) h.NextRepeat = nowMs + PadRepeatEveryMs;
            keys.push_back(codes[k]);
        }
    }
    return keys;
}

} // namespace mirelvon
