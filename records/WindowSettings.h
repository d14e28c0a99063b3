// The window's own settings, kept in section [Window] of the settings file:
// fullscreen or not, and the whole factor the player chose for the window.
// The front ends read and change them; the game itself never looks at them.
// Both keys are written only when they differ from the defaults, so a file
// of a player who never touched them stays exactly as it was.
#pragma once

#include "records/IniFile.h"

#include <cstdint>

namespace mirelvon {

struct TWindowSettings {
    bool Fullscreen = false;
    std::int32_t Scale = 0; // 0: the automatic factor from the screen's density
    friend bool operator==(const TWindowSettings&, const TWindowSettings&) = default;
};

// Read from the file at start-up (with the other settings) and written back
// with them when the window closes, in the same one write of the file.
inline TWindowSettings WindowSettings;

// "Fullscreen" is on for any number but 0; a "Scale" below 1, or one that is
// no number, is the automatic factor.
TWindowSettings ReadWindowSettings(const TIniDocument& ini);

// Writes the keys that differ from the defaults; a key back at its default
// is taken out of the file, and the section with it once it is empty.
void WriteWindowSettings(TIniDocument& ini, const TWindowSettings& settings);

} // namespace mirelvon
