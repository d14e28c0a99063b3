// The one table of the keys the game and its window take, by Windows'
// virtual-key codes (which the browser's key codes share). A front end only
// turns its system's keys into these codes; what a code does, and whether a
// held key acts once or again with every auto-repeat, is decided here.
#pragma once

#include "core/Types.h"

namespace mirelvon {

// The window's own keys: F11 or Alt+Return switch fullscreen; "+" (on "="
// or the keypad) and "-" (also on the keypad) step the scale.
constexpr int vkF11 = 0x7A, vkAdd = 0x6B, vkSubtract = 0x6D, vkOemPlus = 0xBB, vkOemMinus = 0xBD;
// The session's own keys: P or Pause stop and resume a stage; F1 shows the
// keys of the screen; F2 on the title goes round the key presets; M mutes
// and unmutes the sound.
constexpr int vkPause = 0x13, vkP = 0x50, vkF1 = 0x70, vkF2 = 0x71, vkM = 0x4D;

// The number row's 1 to 5 (not the keypad's): on the title, the run of that
// ranking entry watched.
constexpr int vkRankingEntry1 = 0x31, vkRankingEntry5 = 0x35;

// A key of the window's own; these never reach the game.
enum class TWindowKey { NotTheWindows, Fullscreen, Larger, Smaller };

// A key of the session's own, between the game and the window: it never
// reaches the game's key handler and acts once while held.
enum class TSessionKey { None, Pause, KeyCard, KeyPreset, Mute };

// What a key does: nothing, the game's (Return, Esc, the arrows, whose
// auto-repeats count as presses), the window's or the session's (once while
// held), or on the title a ranking entry's run watched (once while held;
// never the game's, so no screen of the game sees it).
struct TKeyUse {
    bool Game = false;
    TWindowKey Window = TWindowKey::NotTheWindows;
    bool OnceWhileHeld = false;
    TSessionKey Session = TSessionKey::None;
    int RankingEntry = 0; // 1 to 5: that entry's run watched, on the title alone
    bool Taken() const {
        return Game || Window != TWindowKey::NotTheWindows || Session != TSessionKey::None;
    }
};

// The use of a key pressed with Alt held (`alt`) or not; the shift state
// matters to Return alone.
TKeyUse KeyUseFor(int virtualKey, bool alt);

// The window's key a code stands for, if any.
inline TWindowKey WindowKeyFor(int virtualKey, bool alt) {
    return KeyUseFor(virtualKey, alt).Window;
}

} // namespace mirelvon
