// What the tests of a whole session share: the settings globals back at
// their defaults around each test (a session reads them and a run changes
// them), and run events that keep the replay of every finished run.
#pragma once

#include "records/Variables.h"
#include "records/WindowSettings.h"
#include "session/RunEvents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace mirelvon::test {

class SettingsAtDefaults : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSettingsToDefaults();
        WindowSettings = {};
    }
    void TearDown() override {
        ResetSettingsToDefaults();
        WindowSettings = {};
    }
};

class KeptReplays final : public IRunEvents {
  public:
    void RunBegins(const TRunStart&) override {}
    void RunEnds(const TRunEnd&) override {}
    void RunSettled(const TRunEnd&) override {}
    void RunRecorded(const TRunEnd&, const std::vector<std::uint8_t>& replay) override {
        Replays.push_back(replay);
    }
    std::vector<std::vector<std::uint8_t>> Replays;
};

} // namespace mirelvon::test
