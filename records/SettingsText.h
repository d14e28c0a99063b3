// The settings and ranking file as text: what the game reads from its bytes
// and what it writes into them. The disk is Settings.cpp's business.
#pragma once

#include "records/Variables.h"
#include "records/WindowSettings.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirelvon {

constexpr const char* SettingsFileName = "Mirelvon.ini";

// Everything the file holds for the game, as values: the settings of
// [Basic], the ranking and the window's own settings.
struct TSettingsRecord {
    std::int32_t LastStage = 30;
    std::int32_t GameTime = 60;
    std::string LastName = "AAA";
    std::int32_t Interval = 50;
    TScoreRanks Ranking{};
    TWindowSettings Window{};
};

// The settings and the ranking from the file's bytes: a missing key or an
// unreadable value gives the key's default, then out-of-range settings are
// corrected. Takes any bytes.
TSettingsRecord ParseSettingsText(std::string_view bytes);

// ParseSettingsText into a game's settings (the ranking into
// LoadedScoreRanks too); the program's folder stays as it is.
void ReadSettingsText(std::string_view bytes, TGameSettings& game);

// A game's settings as they stand, as a record to write.
TSettingsRecord HeldSettings(const TGameSettings& game);

// The ranking alone as the file's bytes hold it, in the order it stands.
TScoreRanks ReadRankingText(std::string_view bytes);

// The ranking to save when another copy of the game may have saved since
// this one read the file: `onDisk` now, `held` by this copy, `loaded` when
// this copy read it. Entries are the same when all five fields are equal,
// and are counted: this copy's own new entries are those of `held` beyond
// the equal ones of `loaded`. The result keeps every entry of `onDisk`, adds
// this copy's new entries and any loaded entry it still holds that the disk
// lost, each placed as a run's score is (below the entries of equal score),
// and keeps the best five.
TScoreRanks MergeRanking(const TScoreRanks& onDisk, const TScoreRanks& held,
                         const TScoreRanks& loaded);

// `stored` with `kept` (the text of a save that could not be written into the
// file) taken in as a later save would have written it: the entries of
// `kept` that `stored` lacks are placed as a run's score is and the best five
// stay, and the settings `kept` holds ([Basic] and [Window]) replace those of
// `stored`. Every other line of `stored` comes out unchanged.
std::string MergeKeptFile(std::string_view stored, std::string_view kept);

// `stored` cut down to its ranking alone: what is left of a file when every
// line the game does not own has to go.
std::string RankingOnly(std::string_view stored);

// The file with `record` written into it, edited in place: `existing` is the
// file as it stands ("" for a new one); every line the game does not own
// comes out unchanged.
std::string WriteSettingsText(std::string_view existing, const TSettingsRecord& record);
// The same with a game's settings as they stand (HeldSettings).
std::string WriteSettingsText(std::string_view existing, const TGameSettings& game);

// Whether bytes hold any of the file's sections ([Head], [Basic], [Score0]
// to [Score4], [Window], in any case), so that a picture or a letter taken
// for a settings file changes nothing.
bool LooksLikeSettingsText(std::string_view bytes);

} // namespace mirelvon
