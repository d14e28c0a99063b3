// The key presets: keys that steer besides the arrows, picked by their place
// on the keyboard and never by the letter printed on it, so W A S D are the
// same four keys on a French or a German keyboard. A front end hands on the
// place its system reports (SDL's scancode, Windows' scan code, the page's
// KeyboardEvent.code) and the session turns a preset's key into the arrow it
// stands for before anything else sees it: a run played with W A S D is
// recorded, and plays back, with the arrows' codes.
#pragma once

#include "records/WindowSettings.h"

#include <string>
#include <string_view>

namespace mirelvon {

// A key's place: the USB keyboard usage the key sends, which SDL's scancodes
// are; 0 for no place the presets use.
namespace KeyPlace {
constexpr int A = 0x04, D = 0x07, I = 0x0C, J = 0x0D, K = 0x0E, L = 0x0F, S = 0x16, W = 0x1A;
constexpr int Keypad2 = 0x5A, Keypad4 = 0x5C, Keypad6 = 0x5E, Keypad8 = 0x60;
} // namespace KeyPlace

// The place of a Windows scan code (lParam bits 16 to 23) with its extended
// bit (bit 24): the keypad's 8 and the Up arrow share a code and differ in
// that bit alone.
int PlaceOfScanCode(int scanCode, bool extended);
// The place of a page's KeyboardEvent.code ("KeyW", "Numpad8").
int PlaceOfKeyCode(std::string_view code);

// The arrow's game key (37 to 40) the key at `place` stands for under
// `preset`, or 0 when it stands for none.
int PresetArrow(TKeyPreset preset, int place);

// The preset after `preset`, as F2 on the title goes round them.
TKeyPreset NextKeyPreset(TKeyPreset preset);
// What the title shows for 2 seconds after F2: "Keys: WASD".
std::string KeyPresetNote(TKeyPreset preset);
// The preset's keys in up, left, down, right order as the key card lists
// them ("W A S D"); empty for the arrows alone.
std::string KeyPresetKeys(TKeyPreset preset);

} // namespace mirelvon
