// A long seeded session of random keys and random pauses over every mode and
// stages 1 to 100, checking after every event that the game stays sound.
#include "GameFixture.h"
#include "core/Arith.h"

#include <algorithm>

namespace mirelvon::test {
namespace {

constexpr int StageStartsWanted = 4000;

// The ASSERT macros return only from this helper, so a caller must test HasFatalFailure itself to
// stop the run.
void ExpectSound(const TForm_Game& form) {
    ASSERT_GE(form.GameState, gsTitle);
    ASSERT_LE(form.GameState, gsNameEntry);
    ASSERT_GE(form.Stage, 1);
    ASSERT_LE(form.Stage, form.Rules.LastStage);
    const TScoreRanks& ranks = form.Settings.Records.ScoreRanks;
    // Descending by score; equal scores may stand side by side.
    ASSERT_TRUE(
        std::is_sorted(ranks.begin(), ranks.end(),
                       [](const TScoreRank& a, const TScoreRank& b) { return a.Score > b.Score; }));
    ASSERT_EQ(form.Canvas.Width(), FieldWidth);
    ASSERT_EQ(form.Canvas.Height(), FieldHeight);
}

TEST(Soak, RandomKeysOverEveryModeAndStageKeepTheGameSound) {
    // Keys, rules and pauses come from one generator and the game draws from the other. Both have
    // fixed seeds and run on across games, so a failure repeats.
    TGameRandom chooser(20261216);
    TGameRandom gameRandom(4242);
    FakeClock clock;
    FixedPitchMeasurer measurer;
    TMemorySettingsStore store;
    int stageStarts = 0, overflows = 0, games = 0;
    const TMode modes[] = {mdNormal, mdCross, mdMaze, mdRandom};

    while (stageStarts < StageStartsWanted) {
        ++games;
        TGameSettings settings;
        TForm_Game form(clock, gameRandom, measurer, store, settings);
        form.FormCreate();
        form.Rules.LastStage = 1 + chooser.Random(100);
        form.Rules.GameTime = 5 + chooser.Random(10);
        // Three draws in seven give 50. Zero and negative values belong here because the settings
        // reader takes Interval as read.
        const std::int32_t intervals[] = {50, 50, 50, 20, 1, 0, -3};
        form.Rules.Interval = intervals[chooser.Random(7)];
        form.FormShow();
        form.Mode = modes[chooser.Random(4)];
        // Drawn after LastStage is set, so the stage starts within the range ExpectSound checks.
        form.Stage = 1 + chooser.Random(form.Rules.LastStage);

        for (int event = 0; event < 400 && !form.CloseRequested; ++event) {
            const std::int32_t r = chooser.Random(100);
            // Of 100 draws, 70 are arrows, 22 Return, 4 Escape and 4 a letter from A to Z. The
            // arrow codes must be consecutive from vkLeft.
            const int key = r < 70   ? vkLeft + chooser.Random(4)
                            : r < 92 ? vkReturn
                            : r < 96 ? vkEscape
                                     : 65 + chooser.Random(26);
            const bool wasPlaying = form.GameState == gsPlaying;
            // An overflow is counted and tolerated, but the game must still be sound after it.
            try {
                form.FormKeyDown(key);
            } catch (const EIntOverflow&) {
                ++overflows;
            }
            // Counts only a key that takes the game into play, not keys pressed during it.
            if (!wasPlaying && form.GameState == gsPlaying) ++stageStarts;
            ExpectSound(form);
            if (testing::Test::HasFatalFailure()) return;

            // A pause, with the idle calls a fast machine would make.
            std::int64_t pause = chooser.Random(400);
            while (pause > 0) {
                // A negative wait uses up the whole rest of the pause, and a wait of 0 becomes 1
                // so the loop advances. With a pause of 120 and waits of 50, the steps are 50, 50
                // and 20.
                const std::int64_t wait = form.IdleWaitMs();
                const std::int64_t step =
                    std::min(pause, wait < 0 ? pause : std::max<std::int64_t>(wait, 1));
                clock.Now += step;
                pause -= step;
                bool done = false;
                try {
                    form.AppIdle(done);
                } catch (const EIntOverflow&) {
                    ++overflows;
                }
                ExpectSound(form);
                if (testing::Test::HasFatalFailure()) return;
            }
        }
        form.FormDestroy();
    }
    EXPECT_GE(stageStarts, StageStartsWanted);
    RecordProperty("games", games);
    RecordProperty("overflows", overflows);
}

} // namespace
} // namespace mirelvon::test
