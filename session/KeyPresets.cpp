// The places of the presets' keys and the arrows they stand for.
#include "session/KeyPresets.h"

#include "core/Types.h"

#include <iterator>

namespace mirelvon {

namespace {

// One preset's keys: the places for up, left, down and right.
struct TPresetKeys {
    TKeyPreset Preset;
    int Up, Left, Down, Right;
    const char* Keys;
};

// The arrows alone have no row, so KeysOf gives null for them. Rows are filled by position, up,
// left, down, right, which is why the keypad reads 8 4 2 6.
constexpr TPresetKeys Presets[] = {
    {TKeyPreset::Wasd, KeyPlace::W, KeyPlace::A, KeyPlace::S, KeyPlace::D, "W A S D"},
    {TKeyPreset::Ijkl, KeyPlace::I, KeyPlace::J, KeyPlace::K, KeyPlace::L, "I J K L"},
    {TKeyPreset::Keypad, KeyPlace::Keypad8, KeyPlace::Keypad4, KeyPlace::Keypad2, KeyPlace::Keypad6,
     "8 4 2 6 (keypad, Num Lock on)"},
};

struct TPlaceName {
    int Place;
    int ScanCode; // Windows' scan code, never an extended one
    const char* KeyCode;
};

// Both lookups go through this list, so a place used in Presets needs a row here, or no scan code
// or key code leads to it.
constexpr TPlaceName Places[] = {
    {KeyPlace::W, 0x11, "KeyW"},          {KeyPlace::A, 0x1E, "KeyA"},
    {KeyPlace::S, 0x1F, "KeyS"},          {KeyPlace::D, 0x20, "KeyD"},
    {KeyPlace::I, 0x17, "KeyI"},          {KeyPlace::J, 0x24, "KeyJ"},
    {KeyPlace::K, 0x25, "KeyK"},          {KeyPlace::L, 0x26, "KeyL"},
    {KeyPlace::Keypad8, 0x48, "Numpad8"}, {KeyPlace::Keypad4, 0x4B, "Numpad4"},
    {KeyPlace::Keypad6, 0x4D, "Numpad6"}, {KeyPlace::Keypad2, 0x50, "Numpad2"},
};

// Points into the constant table, so the result stays valid. Null means no extra keys, and both
// callers check for it.
const TPresetKeys* KeysOf(TKeyPreset preset) {
    for (const TPresetKeys& keys : Presets)
        if (keys.Preset == preset) return &keys;
    return nullptr;
}

} // namespace

int PlaceOfScanCode(int scanCode, bool extended) {
    // An extended 0x48 is the Up arrow, never the keypad's 8.
    if (extended) return 0;
    for (const TPlaceName& p : Places)
        if (p.ScanCode == scanCode) return p.Place;
    return 0;
}

// Matched whole and by case: "KeyW" gives KeyPlace::W, "keyw" gives 0.
int PlaceOfKeyCode(std::string_view code) {
    for (const TPlaceName& p : Places)
        if (code == p.KeyCode) return p.Place;
    return 0;
}

// With Ijkl, KeyPlace::K gives vkDown; with Wasd the same place gives 0.
int PresetArrow(TKeyPreset preset, int place) {
    const TPresetKeys* keys = KeysOf(preset);
    if (keys == nullptr || place == 0) return 0;
    if (place == keys->Up) return vkUp;
    if (place == keys->Left) return vkLeft;
    if (place == keys->Down) return vkDown;
    if (place == keys->Right) return vkRight;
    return 0;
}

// Keypad is 3, and (3 + 1) % 4 is 0, Arrows again. This needs the enumerators to run from 0
// without gaps and KeyPresetCount to match them.
TKeyPreset NextKeyPreset(TKeyPreset preset) {
    return static_cast<TKeyPreset>((static_cast<int>(preset) + 1) % KeyPresetCount);
}

std::string KeyPresetNote(TKeyPreset preset) {
    return std::string("Keys: ") + KeyPresetName(preset);
}

std::string KeyPresetKeys(TKeyPreset preset) {
    const TPresetKeys* keys = KeysOf(preset);
    return keys ? keys->Keys : "";
}

} // namespace mirelvon
