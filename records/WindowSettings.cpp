// Section [Window] of the settings file.
#include "records/WindowSettings.h"

#include <algorithm>
#include <string>

namespace mirelvon {

namespace {
// Turns the settings section into a TWindowSettings and back. Reading brings missing or unknown
// values to a default or into range; writing stores a value only when it differs from its default
// and removes the key otherwise, so the defaults on both sides have to agree. KeyPresetName serves
// both directions, which keeps a written preset name readable.
constexpr const char* Section = "Window";

// A hand-edited "wasd" is the player's WASD too.
bool EqualsNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    // Both must end together: "WASDX" leaves the loop at 4 with a letter over and does not match
    // "WASD".
    return i == a.size() && b[i] == '\0';
}
} // namespace

const char* KeyPresetName(TKeyPreset preset) {
    switch (preset) {
    case TKeyPreset::Wasd:
        return "WASD";
    case TKeyPreset::Ijkl:
        return "IJKL";
    case TKeyPreset::Keypad:
        return "Keypad";
    case TKeyPreset::Arrows:
        // Leaves the switch for the shared return, so a value outside the enum is named "Arrows"
        // as well.
        break;
    }
    return "Arrows";
}

TWindowSettings ReadWindowSettings(const TIniDocument& ini) {
    TWindowSettings s;
    s.Fullscreen = ini.ReadInteger(Section, "Fullscreen", 0) != 0;
    s.Scale = ini.ReadInteger(Section, "Scale", 0);
    if (s.Scale < 1) s.Scale = 0;
    s.PauseOnFocusLoss = ini.ReadInteger(Section, "PauseOnFocusLoss", 0) != 0;
    s.Palette = ini.ReadInteger(Section, "Palette", PaletteGame);
    if (s.Palette != PaletteColourBlind) s.Palette = PaletteGame;
    const std::string keys = ini.ReadString(Section, "Keys", "");
    // A text that matches no preset leaves s.Keys at its default, Arrows. KeyPresetCount has to
    // cover every enumerator, or the later ones are never recognised.
    for (int n = 0; n < KeyPresetCount; ++n)
        if (EqualsNoCase(keys, KeyPresetName(static_cast<TKeyPreset>(n))))
            s.Keys = static_cast<TKeyPreset>(n);
    s.Sound = std::clamp<std::int32_t>(ini.ReadInteger(Section, "Sound", 0), 0, MaxSoundVolume);
    s.SoundOff = ini.ReadInteger(Section, "SoundOff", 0) != 0;
    return s;
}

void WriteWindowSettings(TIniDocument& ini, const TWindowSettings& settings) {
    if (settings.Fullscreen)
        ini.WriteInteger(Section, "Fullscreen", 1);
    else
        ini.RemoveKey(Section, "Fullscreen");
    if (settings.Scale > 0)
        ini.WriteInteger(Section, "Scale", settings.Scale);
    else
        ini.RemoveKey(Section, "Scale");
    if (settings.PauseOnFocusLoss)
        ini.WriteInteger(Section, "PauseOnFocusLoss", 1);
    else
        ini.RemoveKey(Section, "PauseOnFocusLoss");
    if (settings.Palette != PaletteGame)
        ini.WriteInteger(Section, "Palette", settings.Palette);
    else
        ini.RemoveKey(Section, "Palette");
    if (settings.Keys != TKeyPreset::Arrows)
        ini.WriteString(Section, "Keys", KeyPresetName(settings.Keys));
    else
        ini.RemoveKey(Section, "Keys");
    if (settings.Sound != 0)
        ini.WriteInteger(Section, "Sound", settings.Sound);
    else
        ini.RemoveKey(Section, "Sound");
    if (settings.SoundOff)
        ini.WriteInteger(Section, "SoundOff", 1);
    else
        ini.RemoveKey(Section, "SoundOff");
    // Comes last, because the section can only turn out empty after the removals above.
    ini.RemoveSectionIfEmpty(Section);
}

} // namespace mirelvon
