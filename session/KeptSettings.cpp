// The game's settings kept while another session runs.
#include "session/KeptSettings.h"

namespace mirelvon {

// Copies eight globals by value and assigns the same eight back in PutBack, so a global added to
// one list has to join the other.
TKeptSettings::TKeptSettings()
    : exePath_(ExePath), lastStage_(LastStage), gameTime_(GameTime), lastName_(LastName),
      interval_(Interval), ranks_(ScoreRanks), loaded_(LoadedScoreRanks), window_(WindowSettings) {}

// The copies are only read, so a second call restores the same values.
void TKeptSettings::PutBack() {
    ExePath = exePath_;
    LastStage = lastStage_;
    GameTime = gameTime_;
    LastName = lastName_;
    Interval = interval_;
    ScoreRanks = ranks_;
    LoadedScoreRanks = loaded_;
    WindowSettings = window_;
}

} // namespace mirelvon
