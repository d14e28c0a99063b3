// The settings and the ranking are globals (records/Variables.h) that every
// session's start reads afresh. A second session run for a while beside the
// game's (a recorded run played again, or watched from the title) keeps the
// game's values here and puts them back, so the game saves what it had.
#pragma once

#include "records/Variables.h"
#include "records/WindowSettings.h"

#include <array>
#include <cstdint>
#include <string>

namespace mirelvon {

class TKeptSettings {
  public:
    TKeptSettings();
    // Puts them back when it goes, if PutBack has not already.
    ~TKeptSettings() { PutBack(); }
    TKeptSettings(const TKeptSettings&) = delete;
    TKeptSettings& operator=(const TKeptSettings&) = delete;

    // Puts the kept values back now (a save that cannot wait for the other
    // session to end); they are put back again on the way out.
    void PutBack();

  private:
    std::string exePath_;
    std::int32_t lastStage_, gameTime_;
    std::string lastName_;
    std::int32_t interval_;
    std::array<TScoreRank, RankCount> ranks_, loaded_;
    TWindowSettings window_;
};

} // namespace mirelvon
