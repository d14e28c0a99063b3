// The settings file's text read into the game's globals and written back,
// merged with what another copy of the game may have saved meanwhile.
#include "records/Settings.h"

#include "records/SettingsText.h"
#include "records/Variables.h"

namespace mirelvon {

std::string LoadSettings(ISettingsStore& store) {
    const TStoredText got = store.Load();
    if (!got.Error.empty()) {
        ReadSettingsText("");
        return got.Error;
    }
    ReadSettingsText(got.Text); // empty when there is no file: all defaults
    return {};
}

void SaveSettings(ISettingsStore& store) {
    const TScoreRanks held = ScoreRanks;
    TSettingsRecord record = HeldSettings();
    // The ranking held stays this copy's until the store says the text is kept.
    const auto compose = [&](const std::string& stored) {
        record.Ranking = MergeRanking(ReadRankingText(stored), held, LoadedScoreRanks);
        return WriteSettingsText(stored, record);
    };
    try {
        store.Save(compose);
    } catch (const ESettingsKeptWithNotice&) {
        // Kept all the same: the next save must not add this copy's runs again.
        ScoreRanks = record.Ranking;
        LoadedScoreRanks = record.Ranking;
        throw;
    }
    // What the store holds now is what the next save merges against.
    ScoreRanks = record.Ranking;
    LoadedScoreRanks = record.Ranking;
}

TImportResult ImportSettingsText(ISettingsStore& store, std::string_view file) {
    if (!LooksLikeSettingsText(file)) return TImportResult::NotSettings;
    TSettingsRecord record = ParseSettingsText(file);
    const TScoreRanks fromFile = record.Ranking;
    store.Save([&](const std::string& stored) {
        const TScoreRanks here = ReadRankingText(stored);
        record.Ranking = MergeRanking(here, fromFile, here);
        return WriteSettingsText(file, record);
    });
    return TImportResult::Loaded;
}

} // namespace mirelvon
