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
    TScoreRanks merged = held;
    // The text is made with the merged ranking, but the ranking held stays
    // this copy's until the store says the text is kept.
    struct TRestore {
        const TScoreRanks& Held;
        ~TRestore() { ScoreRanks = Held; }
    };
    const auto compose = [&](const std::string& stored) {
        merged = MergeRanking(ReadRankingText(stored), held, LoadedScoreRanks);
        ScoreRanks = merged;
        std::string bytes = WriteSettingsText(stored);
        ScoreRanks = held;
        return bytes;
    };
    try {
        const TRestore restore{held};
        store.Save(compose);
    } catch (const ESettingsKeptWithNotice&) {
        // Kept all the same: the next save must not add this copy's runs again.
        ScoreRanks = merged;
        LoadedScoreRanks = merged;
        throw;
    }
    // What the store holds now is what the next save merges against.
    ScoreRanks = merged;
    LoadedScoreRanks = merged;
}

} // namespace mirelvon
