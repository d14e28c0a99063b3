// A game's settings and ranking as values: read from the settings file at
// start-up and written back when the window closes. Each session owns one
// (so a watch, a challenge and a check are each a game of their own), and
// hands it to the form, the recorder, the settings text and the shelves.
#pragma once

#include "records/WindowSettings.h"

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
using TScoreRanks = std::array<TScoreRank, RankCount>; // index 0 the best

// The settings that change play: a run is played under these, and its
// replay, its link and a challenge carry them.
struct TRules {
    std::int32_t LastStage = 30; // number of the final stage, 1 to 100
    std::int32_t GameTime = 60;  // seconds per stage attempt, 5 to 180
    std::int32_t Interval = 50;  // milliseconds per tick
    friend bool operator==(const TRules&, const TRules&) = default;
};

// The player's records: what the file keeps besides the rules.
struct TRecords {
    std::string ExePath;          // the program's folder, ending in a separator
    std::string LastName = "AAA"; // the name last entered, up to three bytes
    TScoreRanks ScoreRanks{};
    // The ranking as the settings file held it when it was read (or last
    // written): a save tells from it which entries this copy of the game
    // added, and merges those with whatever another copy saved meanwhile.
    TScoreRanks LoadedScoreRanks{};
    TWindowSettings WindowSettings{};
};

// One game's settings and ranking; a new one holds the defaults of a first
// start.
struct TGameSettings {
    TRules Rules;
    TRecords Records;
};

} // namespace mirelvon
