// The settings file's text read into a game's settings and written back,
// merged with what another copy of the game may have saved meanwhile.
#include "records/Settings.h"

#include "records/SettingsText.h"
#include "records/Variables.h"

namespace mirelvon {

std::string LoadSettings(ISettingsStore& store, TGameSettings& game) {
    const TStoredText got = store.Load();
    if (!got.Error.empty()) {
        ReadSettingsText("", game);
        return got.Error;
    }
    ReadSettingsText(got.Text, game); // empty when there is no file: all defaults
    return {};
}

void SaveSettings(ISettingsStore& store, TGameSettings& game) {
    TRecords& records = game.Records;
    const TScoreRanks held = records.ScoreRanks;
    TSettingsRecord record = HeldSettings(game);
    // The ranking held stays this copy's until the store says the text is kept.
    const auto compose = [&](const std::string& stored) {
        record.Ranking = MergeRanking(ReadRankingText(stored), held, records.LoadedScoreRanks);
        return WriteSettingsText(stored, record);
    };
    try {
        store.Save(compose);
    } catch (const ESettingsKeptWithNotice&) {
        // Kept all the same: the next save must not add this copy's runs again.
        records.ScoreRanks = record.Ranking;
        records.LoadedScoreRanks = record.Ranking;
        throw;
    }
    // What the store holds now is what the next save merges against.
    records.ScoreRanks = record.Ranking;
    records.LoadedScoreRanks = record.Ranking;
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
