// Section [Window] of the settings file.
#include "records/WindowSettings.h"

namespace mirelvon {

namespace {
constexpr const char* Section = "Window";
}

TWindowSettings ReadWindowSettings(const TIniDocument& ini) {
    TWindowSettings s;
    s.Fullscreen = ini.ReadInteger(Section, "Fullscreen", 0) != 0;
    s.Scale = ini.ReadInteger(Section, "Scale", 0);
    if (s.Scale < 1) s.Scale = 0;
    s.PauseOnFocusLoss = ini.ReadInteger(Section, "PauseOnFocusLoss", 0) != 0;
    s.Palette = ini.ReadInteger(Section, "Palette", PaletteGame);
    if (s.Palette != PaletteColourBlind) s.Palette = PaletteGame;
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
    ini.RemoveSectionIfEmpty(Section);
}

} // namespace mirelvon
