// What the tests of a whole session share: run events that keep the replay
// of every finished run.
#pragma once

#include "records/Variables.h"
#include "records/WindowSettings.h"
#include "session/RunEvents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace mirelvon::test {

class KeptReplays final : public IRunEvents {
  public:
    void RunBegins(const TRunStart&) override {}
    void RunEnds(const TRunEnd&) override {}
    void RunSettled(const TRunEnd&) override {}
    void RunRecorded(const TRunEnd&, const std::vector<std::uint8_t>& replay,
                     const TScoreRanks&) override {
        Replays.push_back(replay);
    }
    std::vector<std::vector<std::uint8_t>> Replays;
};

} // namespace mirelvon::test
