// Settings and the ranking: the records module's globals, read from the
// settings file at start-up and written back when the window closes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace mirelvon {

// One ranking entry. Name is a byte string in the Japanese ANSI code page
// (Shift-JIS), kept exactly as read from the file.
struct TScoreRank {
    std::int32_t Score = 0;
    std::string Name;
    std::int32_t StartStage = 1; // the stage the run began at
    std::int32_t LastStage = 1;  // the last stage cleared in the run
    std::int32_t Mode = 0;
    friend bool operator==(const TScoreRank&, const TScoreRank&) = default;
};

constexpr std::size_t RankCount = 5;

inline std::string ExePath;          // the program's folder, ending in a separator
inline std::int32_t LastStage = 30;  // number of the final stage, 1 to 100
inline std::int32_t GameTime = 60;   // seconds per stage attempt, 5 to 180
inline std::string LastName = "AAA"; // the name last entered, up to three bytes
inline std::int32_t Interval = 50;   // milliseconds per tick
inline std::array<TScoreRank, RankCount> ScoreRanks{}; // index 0 the best
// The ranking as the settings file held it when it was read (or last
// written): a save tells from it which entries this copy of the game added,
// and merges those with whatever another copy saved meanwhile.
inline std::array<TScoreRank, RankCount> LoadedScoreRanks{};

// Puts every setting and the ranking back to the defaults of a first start.
inline void ResetSettingsToDefaults() {
    LastStage = 30;
    GameTime = 60;
    LastName = "AAA";
    Interval = 50;
    ScoreRanks.fill(TScoreRank{});
    LoadedScoreRanks.fill(TScoreRank{});
}

} // namespace mirelvon
