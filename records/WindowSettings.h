// The window's own settings, kept in section [Window] of the settings file:
// fullscreen or not, the whole factor the player chose for the window,
// whether a stage pauses when the window loses the focus, and the palette the
// picture is shown in. The session and the front ends read and change them;
// the game's rules never look at them. Every key is written only when it
// differs from its default, so a file of a player who never touched them
// stays exactly as it was.
#pragma once

#include "records/IniFile.h"

#include <cstdint>

namespace mirelvon {

// The palettes of the presented picture: the game's own colours, or one
// that players with red-green colour blindness tell apart.
constexpr std::int32_t PaletteGame = 0;
constexpr std::int32_t PaletteColourBlind = 1;

struct TWindowSettings {
    bool Fullscreen = false;
    std::int32_t Scale = 0; // 0: the automatic factor from the screen's density
    bool PauseOnFocusLoss = false;
    std::int32_t Palette = PaletteGame;
    friend bool operator==(const TWindowSettings&, const TWindowSettings&) = default;
};

// "Fullscreen" and "PauseOnFocusLoss" are on for any number but 0; a "Scale"
// below 1, or one that is no number, is the automatic factor; a "Palette"
// this copy does not know is the game's own.
TWindowSettings ReadWindowSettings(const TIniDocument& ini);

// Writes the keys that differ from the defaults; a key back at its default
// is taken out of the file, and the section with it once it is empty.
void WriteWindowSettings(TIniDocument& ini, const TWindowSettings& settings);

} // namespace mirelvon
