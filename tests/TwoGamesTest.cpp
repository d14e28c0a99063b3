// Two games alive in one process, each a session with its own settings,
// ranking and store: stepped turn by turn in between each other, each comes
// to the very replay and settings file it comes to alone. What a race's
// ghost and a folder checked on many threads stand on.
#include "SessionFixture.h"
#include "platform/headless/Headless.h"
#include "session/ReplayFormat.h"
#include "session/Session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mirelvon::test {
namespace {

using headless::THeadlessGame;

// One game played by a script of its own: Return on the title, an arrow
// every few steps (which one and how often its own), each failed attempt
// retried until three are over, then given up and a name kept.
class TScriptedGame {
  public:
    TScriptedGame(std::uint64_t seed, std::string settings, int every)
        : game_({seed, nullptr, &kept_}), every_(every) {
        game_.Store.Text = std::move(settings);
    }

    // One turn: the script's key when its turn has come, then one step of
    // the loop. False once the game is over.
    bool Turn() {
        if (done_) return false;
        if (!started_) {
            started_ = true;
            EXPECT_TRUE(game_.Start());
            return true;
        }
        TSession& s = game_.Session();
        switch (s.State()) {
        case gsTitle:
            if (ran_) return Finish();
            ran_ = true;
            game_.Press(vkReturn);
            break;
        case gsPlaying:
            if (++steps_ % every_ == 0) game_.Press(vkLeft + (steps_ / every_) % 4);
            break;
        case gsFailed:
            game_.Press(++failures_ < 3 ? vkReturn : vkEscape);
            break;
        case gsCleared:
            game_.Press(vkReturn);
            break;
        case gsAllCleared:
        case gsNameEntry:
            game_.Press(vkReturn);
            break;
        default:
            break;
        }
        if (!game_.Advance() && s.State() != gsTitle) game_.Clock.Now += 1;
        return true;
    }

    const std::vector<std::uint8_t>& Replay() const {
        static const std::vector<std::uint8_t> none;
        return kept_.Replays.empty() ? none : kept_.Replays.back();
    }
    const std::string& Saved() const { return game_.Store.Text; }
    const TSession& Session() { return game_.Session(); }

  private:
    bool Finish() {
        EXPECT_EQ(game_.Session().Finish(), 0);
        done_ = true;
        return false;
    }

    KeptReplays kept_;
    THeadlessGame game_;
    int every_;
    int steps_ = 0, failures_ = 0;
    bool started_ = false, ran_ = false, done_ = false;
};

const std::string SettingsA = "[Basic]\r\nLastStage=3\r\nGameTime=6\r\nInterval=50\r\n"
                              "LastName=ANN\r\n[Score0]\r\nScore=5\r\nName=OLD\r\n";
const std::string SettingsB = "[Basic]\r\nLastStage=30\r\nGameTime=5\r\nInterval=20\r\n"
                              "LastName=BOB\r\n[Window]\r\nScale=2\r\n";

TEST(TwoGames, SteppedInTurnEachGivesWhatItGivesAlone) {
    const auto alone = [](std::uint64_t seed, const std::string& settings, int every) {
        TScriptedGame g(seed, settings, every);
        for (int turn = 0; turn < 1'000'000 && g.Turn(); ++turn) {
        }
        return std::make_pair(g.Replay(), g.Saved());
    };
    const auto a = alone(38, SettingsA, 7);
    const auto b = alone(5, SettingsB, 11);
    // Both played a whole run that ranked and was saved, under their own
    // rules: the runs differ, and so do the files.
    ASSERT_FALSE(a.first.empty());
    ASSERT_FALSE(b.first.empty());
    EXPECT_NE(a.first, b.first);
    const TReplay ra = ReadReplay(a.first).Replay, rb = ReadReplay(b.first).Replay;
    EXPECT_EQ(ra.Header.Interval, 50);
    EXPECT_EQ(ra.Header.LastStage, 3);
    EXPECT_EQ(rb.Header.Interval, 20);
    EXPECT_EQ(rb.Header.LastStage, 30);
    EXPECT_EQ(ra.Claim.Ending, TRunEnding::GaveUp);
    EXPECT_EQ(rb.Claim.Ending, TRunEnding::GaveUp);
    EXPECT_NE(a.second.find("Interval=50"), std::string::npos) << a.second;
    EXPECT_NE(a.second.find("Name=ANN"), std::string::npos) << a.second; // its run ranked
    EXPECT_NE(b.second.find("Interval=20"), std::string::npos) << b.second;
    EXPECT_NE(b.second.find("Name=BOB"), std::string::npos) << b.second;

    TScriptedGame ga(38, SettingsA, 7), gb(5, SettingsB, 11);
    bool moreA = true, moreB = true;
    for (int turn = 0; turn < 1'000'000 && (moreA || moreB); ++turn) {
        if (moreA) moreA = ga.Turn();
        if (moreB) moreB = gb.Turn();
    }
    EXPECT_FALSE(moreA || moreB);
    EXPECT_EQ(ga.Replay(), a.first);
    EXPECT_EQ(gb.Replay(), b.first);
    EXPECT_EQ(ga.Saved(), a.second);
    EXPECT_EQ(gb.Saved(), b.second);
}

} // namespace
} // namespace mirelvon::test
