// One game's settings and ranking for the tests of the settings file and
// the session: its fields under the names the file gives them, and the
// reads and saves of records/Settings.h on it. A test that derives from it
// reads as the file reads, and each test has a game of its own.
#pragma once

#include "records/Settings.h"
#include "records/SettingsText.h"
#include "records/Variables.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace mirelvon::test {

class SettingsUnderTest {
  protected:
    TGameSettings Game;
    std::int32_t& LastStage = Game.Rules.LastStage;
    std::int32_t& GameTime = Game.Rules.GameTime;
    std::int32_t& Interval = Game.Rules.Interval;
    std::string& LastName = Game.Records.LastName;
    TScoreRanks& ScoreRanks = Game.Records.ScoreRanks;
    TScoreRanks& LoadedScoreRanks = Game.Records.LoadedScoreRanks;
    TWindowSettings& WindowSettings = Game.Records.WindowSettings;

    void ResetSettingsToDefaults() { Game = TGameSettings{}; }
    std::string LoadSettings(ISettingsStore& store) { return mirelvon::LoadSettings(store, Game); }
    void SaveSettings(ISettingsStore& store) { mirelvon::SaveSettings(store, Game); }
    void ReadSettingsText(std::string_view bytes) { mirelvon::ReadSettingsText(bytes, Game); }
    TSettingsRecord HeldSettings() const { return mirelvon::HeldSettings(Game); }
    std::string WriteSettingsText(std::string_view existing) const {
        return mirelvon::WriteSettingsText(existing, Game);
    }
    static std::string WriteSettingsText(std::string_view existing, const TSettingsRecord& record) {
        return mirelvon::WriteSettingsText(existing, record);
    }
};

} // namespace mirelvon::test
