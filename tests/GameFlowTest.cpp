// Stage start and retry, the title screen, key routing and whole runs, all
// played on the headless form.
#include "GameFixture.h"
#include "records/Settings.h"

namespace mirelvon::test {
namespace {

// Normal layout of stage 1 by its draws: goal height, opening height, start.
// Goal rows 100..150, opening rows 103..147 and the start at row 125 line up,
// so a dot drifting right reaches the goal.
const std::deque<std::int32_t> StraightToGoal = {100, 100, 120};

class GameFlow : public GameFixture {};

TEST_F(GameFlow, AStageStartsWithReadyThenGoAndNoTickBeforeTheEnd) {
    MakeForm(StraightToGoal);
    const std::int64_t t0 = clock.Now;
    Key(vkReturn);
    EXPECT_EQ(form->GameState, gsPlaying);
    EXPECT_EQ(Message(), "\r\nReady");
    EXPECT_FALSE(form->Pnl_Rank.Visible);
    EXPECT_FALSE(form->Lbl_maker.Visible);
    EXPECT_EQ(form->Pnl_Canvas.ClientWidth(), 540);
    EXPECT_EQ(form->CurPos, (TPoint{2, 125}));
    EXPECT_EQ(form->Canvas.PixelAt(2, 125), clBlack);   // the start is marked
    EXPECT_EQ(form->Snapshot.PixelAt(2, 125), clWhite); // the copy is as built
    EXPECT_EQ(form->Lbl_Rest.Caption, "Time 60.0");
    Key(vkDown); // keys during the messages already steer
    Run(999);
    EXPECT_EQ(Message(), "\r\nReady");
    Run(1);
    EXPECT_EQ(Message(), "\r\nGo!");
    Run(499);
    EXPECT_EQ(Message(), "\r\nGo!");
    EXPECT_EQ(form->CurPos, (TPoint{2, 125}));
    Run(1);
    EXPECT_EQ(Message(), "\r\n");
    EXPECT_EQ(form->LastTick, t0 + 1500);
    EXPECT_EQ(form->CurPos, (TPoint{2, 125})); // still no tick
    Run(51);
    EXPECT_EQ(form->CurPos, (TPoint{3, 126})); // the first tick, with (1, 1)
    EXPECT_EQ(form->RestTime, 59950);
}

TEST_F(GameFlow, ARetryReplaysTheSameLayoutWithACleanTrail) {
    MakeForm(StraightToGoal);
    Key(vkReturn);
    Keys(vkUp, 5); // steer into the top band
    PassStartMessages();
    RunUntilStageEnds();
    ASSERT_EQ(form->GameState, gsFailed);
    EXPECT_NE(form->Canvas.Pixels(), form->Snapshot.Pixels()); // trail and impact
    form->Score = 777; // as if earlier stages had been cleared
    Key(vkLeft);       // other keys change nothing
    EXPECT_EQ(form->GameState, gsFailed);
    Key(vkReturn);
    EXPECT_EQ(form->GameState, gsPlaying);
    EXPECT_EQ(form->CurPos, (TPoint{2, 125}));
    EXPECT_EQ(form->Speed, (TPoint{1, 0}));
    EXPECT_EQ(form->RestTime, 60000);
    EXPECT_EQ(form->Score, 777);
    EXPECT_EQ(form->Lbl_Score.Caption, "Score 777");
    TPlayfield expected;
    CopyPicture(form->Snapshot, expected);
    expected.SetPixel(2, 125, clBlack);
    EXPECT_EQ(form->Canvas.Pixels(), expected.Pixels());
}

TEST_F(GameFlow, TitleKeysWrapTheStageAndCycleTheModeSkippingBitmap) {
    UseRules({3, 60, 50});
    Key(vkLeft);
    EXPECT_EQ(form->Stage, 3);
    EXPECT_EQ(form->Lbl_Stage.Caption, "Stage 3");
    Key(vkRight);
    EXPECT_EQ(form->Stage, 1);
    Key(vkRight);
    EXPECT_EQ(form->Stage, 2);

    const std::int32_t down[] = {mdCross, mdMaze, mdRandom, mdNormal};
    for (std::int32_t expected : down) {
        Key(vkDown);
        EXPECT_EQ(form->Mode, expected);
    }
    const std::int32_t up[] = {mdRandom, mdMaze, mdCross, mdNormal};
    for (std::int32_t expected : up) {
        Key(vkUp);
        EXPECT_EQ(form->Mode, expected);
    }
    Key(vkUp);
    EXPECT_NE(Message().find("     Mode = Random\r\n"), std::string::npos);

    UseRules({1, 60, 50});
    form->Stage = 1;
    Key(vkLeft);
    Key(vkRight);
    EXPECT_EQ(form->Stage, 1);
    EXPECT_EQ(form->GameState, gsTitle);
    EXPECT_FALSE(form->CloseRequested);
    Key(vkEscape);
    EXPECT_TRUE(form->CloseRequested);
}

TEST_F(GameFlow, TheTitlePlacesTheCreditInTheCornerAndHidesThePlayfield) {
    const TLabel& maker = form->Lbl_maker;
    EXPECT_TRUE(maker.Visible);
    EXPECT_EQ(maker.Left, 340 - maker.Width - 10);
    EXPECT_EQ(maker.Top, 280 - maker.Height - 10);
    EXPECT_FALSE(form->Img_Canvas.Visible);
    EXPECT_TRUE(form->Pnl_Rank.Visible);
    EXPECT_EQ(form->Pnl_Rank.Left, 340);
}

TEST_F(GameFlow, KeysOutsideTheirStatesDoNothing) {
    // Before the title is first shown nothing reacts.
    TGameSettings earlySettings;
    auto early = std::make_unique<TForm_Game>(clock, *random, measurer, store, earlySettings);
    early->FormCreate();
    early->FormKeyDown(vkReturn);
    EXPECT_EQ(early->GameState, gsNone);

    MakeForm(StraightToGoal);
    Key(vkReturn);
    Key(vkReturn); // a running stage cannot be left
    Key(vkEscape);
    EXPECT_EQ(form->GameState, gsPlaying);
    PassStartMessages();
    RunUntilStageEnds();
    ASSERT_EQ(form->GameState, gsCleared);
    Key(vkEscape);
    Key(vkLeft);
    EXPECT_EQ(form->GameState, gsCleared);
    EXPECT_EQ(form->Stage, 2);
    Key(vkReturn); // the next stage, on a new layout
    EXPECT_EQ(form->GameState, gsPlaying);
    EXPECT_EQ(form->Lbl_Stage.Caption, "Stage 2");
}

// Whole runs from the title back to the title.
TEST_F(GameFlow, GivingUpWithNoScoreReturnsToTheTitleUnranked) {
    MakeForm(StraightToGoal);
    form->Score = 0;
    Key(vkReturn);
    Keys(vkUp, 5);
    PassStartMessages();
    RunUntilStageEnds();
    ASSERT_EQ(form->GameState, gsFailed);
    Key(vkReturn); // retry, then fail again
    Keys(vkDown, 4);
    PassStartMessages();
    RunUntilStageEnds();
    ASSERT_EQ(form->GameState, gsFailed);
    Key(vkEscape);
    EXPECT_EQ(form->GameState, gsTitle);
    EXPECT_EQ(form->RankIndex, 5);
    for (const TScoreRank& r : settings.Records.ScoreRanks)
        EXPECT_EQ(r, TScoreRank{});
    EXPECT_EQ(form->Stage, 1);
}

TEST_F(GameFlow, ClearingTheFinalStageLeadsToNameEntryAndTheRanking) {
    MakeForm(StraightToGoal);
    UseRules({1, 60, 50});
    Key(vkReturn);
    PassStartMessages();
    RunUntilStageEnds();
    ASSERT_EQ(form->GameState, gsAllCleared);
    EXPECT_EQ(Message().rfind("\r\nLast Stage Clear!\r\nScore 0 -> ", 0), 0u);
    const std::int32_t score = form->Score;
    EXPECT_GT(score, 100);
    Key(vkEscape); // nothing
    EXPECT_EQ(form->GameState, gsAllCleared);
    Key(vkReturn);
    ASSERT_EQ(form->GameState, gsNameEntry);
    EXPECT_EQ(form->RankIndex, 0);
    EXPECT_EQ(form->Lbl_Rank1.Font.Color, clRed);
    // AAA becomes "BZ@": Down on place 1, Up past the space on place 2, Up on place 3.
    Key(vkDown); // B
    Key(vkRight);
    Keys(vkUp, 34); // A(65) - 34 = 31 -> wraps to Z
    Key(vkRight);
    Key(vkUp); // @
    EXPECT_EQ(form->Lbl_Name.Caption, "BZ@");
    Key(vkReturn);
    EXPECT_EQ(form->GameState, gsTitle);
    EXPECT_EQ(settings.Records.LastName, "BZ@");
    EXPECT_EQ(settings.Records.ScoreRanks[0], (TScoreRank{score, "BZ@", 1, 1, mdNormal}));
    EXPECT_EQ(form->Score, 0);
    EXPECT_EQ(form->Lbl_Score.Caption,
              "Score " + std::to_string(score)); // shown until the next stage
}

TEST_F(GameFlow, AGoalInTheTickTheTimeRunsOutEndsTheRunAsAClear) {
    MakeForm(StraightToGoal);
    UseRules({1, 5, 1000});
    Key(vkReturn);
    Keys(vkRight, 119); // 120 px a tick: the fifth tick reaches the goal
    PassStartMessages();
    RunUntilStageEnds();
    EXPECT_EQ(form->GameState, gsAllCleared);
    EXPECT_EQ(form->Score, 1000 / 100 + 100);
    EXPECT_EQ(form->RestTime, 1000);
}

// Closing the window saves the settings: a run in progress is lost, while a
// ranked run in name entry keeps its entry with an empty name.
TEST_F(GameFlow, ClosingMidStageOrDuringNameEntrySavesWhatTheGameHolds) {
    struct Case {
        bool inNameEntry;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        store.Text.clear();
        MakeForm(StraightToGoal);
        UseRules({c.inNameEntry ? 1 : 30, 60, 50});
        Key(vkReturn);
        PassStartMessages();
        RunUntilStageEnds();
        const std::int32_t score = form->Score;
        ASSERT_GT(score, 0);
        Key(vkReturn); // the next stage, or the end of the run
        ASSERT_EQ(form->GameState, c.inNameEntry ? gsNameEntry : gsPlaying);
        Key(vkDown); // an unfinished edit is not stored
        form->FormDestroy();

        TGameSettings saved;
        EXPECT_EQ(LoadSettings(store, saved), "");
        EXPECT_EQ(saved.Rules.LastStage, c.inNameEntry ? 1 : 30);
        EXPECT_EQ(saved.Records.LastName, "AAA");
        const TScoreRank expected =
            c.inNameEntry ? TScoreRank{score, "", 1, 1, mdNormal} : TScoreRank{};
        EXPECT_EQ(saved.Records.ScoreRanks[0], expected);
        EXPECT_EQ(saved.Records.ScoreRanks[1], TScoreRank{});
    }
}

} // namespace
} // namespace mirelvon::test
