// The window's own settings, kept in section [Window] of the settings file:
// fullscreen or not, the whole factor the player chose for the window,
// whether a stage pauses when the window loses the focus, the palette the
// picture is shown in, the keys that steer besides the arrows, and the sound's volume and
// whether it is muted. The session and the front ends read and change them; the game's rules
// never look at them. Every key is written only when it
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

// The keys that steer besides the arrows, picked by their place on the
// keyboard (session/KeyPresets.h): the arrows alone, or with W A S D, I J K L
// or the keypad's 8 4 6 2.
enum class TKeyPreset : std::int32_t { Arrows, Wasd, Ijkl, Keypad };
constexpr int KeyPresetCount = 4;
// The preset's name as the settings file keeps it and the title shows it.
const char* KeyPresetName(TKeyPreset preset);
// The sound's loudest volume; 0 is silence, the game's default.
constexpr std::int32_t MaxSoundVolume = 10;

struct TWindowSettings {
    bool Fullscreen = false;
    std::int32_t Scale = 0; // 0: the automatic factor from the screen's density
    bool PauseOnFocusLoss = false;
    std::int32_t Palette = PaletteGame;
    TKeyPreset Keys = TKeyPreset::Arrows;
    std::int32_t Sound = 0; // the volume, 0 to MaxSoundVolume
    bool SoundOff = false;  // muted, with the volume kept for unmuting
    friend bool operator==(const TWindowSettings&, const TWindowSettings&) = default;
};

// "Fullscreen" and "PauseOnFocusLoss" are on for any number but 0; a "Scale"
// below 1, or one that is no number, is the automatic factor; a "Palette"
// this copy does not know is the game's own, as a "Keys" preset it does not
// know is the arrows alone; a "Sound" outside 0 to 10 is taken to the nearer
// end, one that is no number is 0; "SoundOff" is on for any number but 0.
TWindowSettings ReadWindowSettings(const TIniDocument& ini);

// Writes the keys that differ from the defaults; a key back at its default
// is taken out of the file, and the section with it once it is empty.
void WriteWindowSettings(TIniDocument& ini, const TWindowSettings& settings);

} // namespace mirelvon
