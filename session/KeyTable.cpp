// The keys the game and its window take.
#include "session/KeyTable.h"

#include <iterator>

namespace mirelvon {

namespace {

// Looks a virtual-key code up in one ordered table and hands back what the key does. Each row
// joins a code and an Alt condition to a TKeyUse made by the small builders, and KeyUseFor returns
// the first row that fits. A row for Alt held therefore has to stand before the row of the same
// code that takes any Alt state.
enum class TAlt { Any, Held };

struct TKeyRule {
    int Code;
    TAlt Alt;
    TKeyUse Use;
};

// Filled by position in TKeyUse's field order; the last false lets auto-repeats through.
constexpr TKeyUse Game{true, TWindowKey::NotTheWindows, false};
constexpr TKeyUse Window(TWindowKey key) {
    return {false, key, true};
}
constexpr TKeyUse Own(TSessionKey key) {
    return {false, TWindowKey::NotTheWindows, true, key};
}
constexpr TKeyUse Watch(int entry) {
    return {false, TWindowKey::NotTheWindows, true, TSessionKey::None, entry};
}

// The first rule that fits decides: Alt+Return is the window's, a plain
// Return the game's.
constexpr TKeyRule KeyTable[] = {
    {vkReturn, TAlt::Held, Window(TWindowKey::Fullscreen)},
    {vkReturn, TAlt::Any, Game},
    {vkEscape, TAlt::Any, Game},
    {vkLeft, TAlt::Any, Game},
    {vkUp, TAlt::Any, Game},
    {vkRight, TAlt::Any, Game},
    {vkDown, TAlt::Any, Game},
    {vkF11, TAlt::Any, Window(TWindowKey::Fullscreen)},
    {vkAdd, TAlt::Any, Window(TWindowKey::Larger)},
    {vkOemPlus, TAlt::Any, Window(TWindowKey::Larger)},
    {vkSubtract, TAlt::Any, Window(TWindowKey::Smaller)},
    {vkOemMinus, TAlt::Any, Window(TWindowKey::Smaller)},
    {vkRankingEntry1, TAlt::Any, Watch(1)},
    {vkRankingEntry1 + 1, TAlt::Any, Watch(2)},
    {vkRankingEntry1 + 2, TAlt::Any, Watch(3)},
    {vkRankingEntry1 + 3, TAlt::Any, Watch(4)},
    {vkRankingEntry5, TAlt::Any, Watch(5)},
    {vkP, TAlt::Any, Own(TSessionKey::Pause)},
    {vkPause, TAlt::Any, Own(TSessionKey::Pause)},
    {vkF1, TAlt::Any, Own(TSessionKey::KeyCard)},
    {vkF2, TAlt::Any, Own(TSessionKey::KeyPreset)},
    {vkM, TAlt::Any, Own(TSessionKey::Mute)},
};

} // namespace

// A row with TAlt::Any fits with Alt held too, so Alt+F11 acts as F11. A code without a row gets
// the default TKeyUse, which does nothing.
TKeyUse KeyUseFor(int virtualKey, bool alt) {
    for (const TKeyRule& rule : KeyTable)
        if (rule.Code == virtualKey && (rule.Alt == TAlt::Any || alt)) return rule.Use;
    return {};
}

} // namespace mirelvon
