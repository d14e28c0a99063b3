// The play loop: the trace of every move, collisions by colour, scoring, the
// tick's clock and the stage outcomes.
#include "GameFixture.h"
#include "core/Arith.h"
#include "core/NumberFormat.h"

#include <vector>

namespace mirelvon::test {
namespace {

// These tests drive the form directly: they place pixels, position, speed and time themselves,
// then call a move, a tick or the idle handler and look at what changed.
class PlayLoop : public GameFixture {
  protected:
    // A plain white field, the game in the middle of a stage.
    void SetUp() override {
        GameFixture::SetUp();
        form->BeginStage(true);
        PassStartMessages();
        // The fill comes after the stage's start and its messages, so nothing drawn by them is
        // left and a test meets only the pixels it sets.
        form->Canvas.FillRect(0, 0, FieldWidth, FieldHeight, clWhite);
        form->GameState = gsPlaying;
    }
    // Makes one move without a tick, so no time is taken off and RestTime keeps the value a test
    // gave it. Position and speed must be set before ComputeNext, which works out the target that
    // TraceMove then walks to.
    void MoveFrom(TPoint from, TPoint speed) {
        form->CurPos = from;
        form->Speed = speed;
        form->ComputeNext();
        form->TraceMove();
    }
    // Scans column by column, so the points come out sorted by x, then y. Comparing with a list of
    // visited points works only for moves written in that order.
    std::vector<TPoint> BlackPixels() const {
        std::vector<TPoint> out;
        for (std::int32_t y = 0; y < FieldHeight; ++y)
            for (std::int32_t x = 0; x < FieldWidth; ++x)
                if (form->Canvas.PixelAt(x, y) == clBlack) out.push_back({x, y});
        return out;
    }
};

TEST_F(PlayLoop, TraceVisitsExactlyThePixelsOfTheWorkedExamples) {
    struct Case {
        TPoint speed;
        std::vector<TPoint> visited; // in x order, which is also step order here
    };
    // For speed (3, 1) y grows by a third per step: 10.33, 10.67 and 11 round to 10, 11 and 11.
    // The starting pixel (10, 10) is in none of the lists, as the trace begins one step on.
    const Case cases[] = {
        {{3, 1}, {{11, 10}, {12, 11}, {13, 11}}},
        {{-1, 0}, {{9, 10}}},
        // 5/6 as a float is 0.8333333; 3 x that in extended is 2.4999999,
        // which rounds to 2: the third step is (13, 12), not (13, 13).
        {{6, 5}, {{11, 11}, {12, 12}, {13, 12}, {14, 13}, {15, 14}, {16, 15}}},
    };
    for (const Case& c : cases) {
        // The trail of the case before would otherwise be counted again.
        form->Canvas.FillRect(0, 0, FieldWidth, FieldHeight, clWhite);
        MoveFrom({10, 10}, c.speed);
        EXPECT_EQ(BlackPixels(), c.visited) << "speed " << c.speed.X << "," << c.speed.Y;
        EXPECT_EQ(form->CurPos, c.visited.back());
        EXPECT_EQ(form->GameState, gsPlaying);
    }
}

TEST_F(PlayLoop, StandingStillReadsAndPaintsNothingButTheTimeRuns) {
    form->CurPos = {100, 100};
    form->Speed = {0, 0};
    // Not a multiple of 50, so the time goes 70, 20, -30 and passes zero without touching it.
    form->RestTime = 120;
    form->Tick();
    EXPECT_TRUE(BlackPixels().empty());
    EXPECT_EQ(form->RestTime, 70);
    form->Tick();
    form->Tick();
    EXPECT_EQ(form->GameState, gsFailed); // 120 - 3 x 50 <= 0
    EXPECT_EQ(form->CurPos, (TPoint{100, 100}));
}

TEST_F(PlayLoop, AFastDotCannotJumpAThreePixelWall) {
    form->Canvas.Line({100, 0}, {100, FieldHeight}, clRed); // columns 99..101
    MoveFrom({50, 100}, {50, 0});
    EXPECT_EQ(form->GameState, gsFailed);
    EXPECT_EQ(form->CurPos, (TPoint{99, 100}));        // the point of impact
    EXPECT_EQ(form->Canvas.PixelAt(99, 100), clBlack); // read, then blackened
    EXPECT_EQ(form->Canvas.PixelAt(100, 100), clRed);  // nothing beyond it
    // Columns 51 to 98 are 48 floor pixels, and the wall pixel at 99 makes 49. The start at 50 is
    // not painted.
    EXPECT_EQ(BlackPixels().size(), 49u);
    EXPECT_NE(Message().find("Failed"), std::string::npos);
}

TEST_F(PlayLoop, TheFirstColourMetAlongTheMoveDecides) {
    struct Case {
        std::int32_t limeX, redX;
        std::int32_t state;
    };
    // Both colours lie on the way from 50 to 80, and the second case only swaps them, so nothing
    // but their order can change the outcome.
    for (const Case c : {Case{60, 70, gsCleared}, Case{70, 60, gsFailed}}) {
        form->Canvas.FillRect(0, 0, FieldWidth, FieldHeight, clWhite);
        form->GameState = gsPlaying;
        // A clear moves Stage on, so it is set again for each case.
        form->Stage = 1;
        form->Canvas.SetPixel(c.limeX, 20, clLime);
        form->Canvas.SetPixel(c.redX, 20, clRed);
        MoveFrom({50, 20}, {30, 0});
        EXPECT_EQ(form->GameState, c.state);
        EXPECT_EQ(form->CurPos.X, std::min(c.limeX, c.redX));
    }
}

TEST_F(PlayLoop, TheDotCrossesItsOwnTrail) {
    // The black column crosses the whole height, so the move must pass through it at its tenth
    // step.
    for (std::int32_t y = 0; y < FieldHeight; ++y)
        form->Canvas.SetPixel(40, y, clBlack);
    MoveFrom({30, 30}, {20, 0});
    EXPECT_EQ(form->GameState, gsPlaying);
    EXPECT_EQ(form->CurPos, (TPoint{50, 30}));
}

TEST_F(PlayLoop, LeavingTheFieldFailsAndPaintsNothingOutside) {
    // The target is 542, but the trace stops at 540, the first column outside the field, after
    // painting 538 and 539.
    MoveFrom({537, 10}, {5, 0});
    EXPECT_EQ(form->GameState, gsFailed);
    EXPECT_EQ(form->CurPos, (TPoint{540, 10})); // the out-of-range point
    EXPECT_EQ(BlackPixels(), (std::vector<TPoint>{{538, 10}, {539, 10}}));

    form->Canvas.FillRect(0, 0, FieldWidth, FieldHeight, clWhite);
    form->GameState = gsPlaying;
    // The very first step is already outside, so nothing is painted at all.
    MoveFrom({0, 0}, {-3, -3});
    EXPECT_EQ(form->GameState, gsFailed);
    EXPECT_EQ(form->CurPos, (TPoint{-1, -1}));
    EXPECT_TRUE(BlackPixels().empty());
}

TEST_F(PlayLoop, ClearingScoresTenthsLeftPlusAHundredPerStage) {
    struct Case {
        std::int32_t stage, restTime, added;
    };
    // The division drops the remainder: 23450 ms give 234, plus 700 for stage 7, makes 934. 99 ms
    // give 0, which leaves the 300 of stage 3.
    const Case cases[] = {{7, 23450, 934}, {1, 1000, 110}, {3, 99, 300}};
    for (const Case& c : cases) {
        form->Canvas.FillRect(0, 0, FieldWidth, FieldHeight, clWhite);
        form->Canvas.SetPixel(11, 10, clLime);
        form->GameState = gsPlaying;
        form->Stage = c.stage;
        form->Score = 1000;
        form->RestTime = c.restTime;
        MoveFrom({10, 10}, {1, 0});
        EXPECT_EQ(form->GameState, gsCleared);
        EXPECT_EQ(form->Score, 1000 + c.added);
        // RunLastStage keeps the stage just cleared, while Stage already names the next one.
        EXPECT_EQ(form->RunLastStage, c.stage);
        EXPECT_EQ(form->Stage, c.stage + 1);
        EXPECT_EQ(Message(), "\r\nGoal!\r\nScore 1,000 -> " +
                                 FormatN(std::int64_t{1000 + c.added}) +
                                 "\r\n\r\nNextStage - Return");
        EXPECT_EQ(form->Lbl_Score.Caption, "Score " + FormatN(std::int64_t{1000 + c.added}));
        EXPECT_EQ(form->Lbl_Stage.Caption, "Stage 1"); // refreshed when the next stage starts
    }
}

TEST_F(PlayLoop, TheGoalOnTheFinalStageIsTheLastClear) {
    form->Rules.LastStage = 5;
    form->Canvas.SetPixel(11, 10, clLime);
    form->Stage = 5;
    form->RestTime = 5000;
    MoveFrom({10, 10}, {1, 0});
    EXPECT_EQ(form->GameState, gsAllCleared);
    // Unlike an ordinary clear, the last one leaves Stage where it is.
    EXPECT_EQ(form->Stage, 5);
    EXPECT_EQ(form->RunLastStage, 5);
    // 5000 ms give 50, and stage 5 adds 500.
    EXPECT_EQ(form->Score, 550);
    EXPECT_EQ(Message(), "\r\nLast Stage Clear!\r\nScore 0 -> 550\r\n\r\nPush Return");
}

TEST_F(PlayLoop, TimeRunsOutAtExactlyZero) {
    form->CurPos = {100, 100};
    form->Speed = {1, 0};
    // Two ticks of 50 ms end on 0 exactly. The dot moves over plain floor meanwhile, so only the
    // time can end the stage.
    form->RestTime = 100;
    form->Tick();
    EXPECT_EQ(form->GameState, gsPlaying);
    EXPECT_EQ(form->Lbl_Rest.Caption, "Time 0.1"); // 50 ms
    form->Tick();
    EXPECT_EQ(form->RestTime, 0);
    EXPECT_EQ(form->GameState, gsFailed);
    EXPECT_EQ(form->Lbl_Rest.Caption, "Time 0.0");
    EXPECT_EQ(Message(), "\r\nFailed\r\n\r\nRetry  - Return\r\nGiveUp - ESC");
}

TEST_F(PlayLoop, AGoalInTheTickTheTimeRunsOutIsAClear) {
    form->Canvas.SetPixel(11, 10, clLime);
    form->Stage = 2;
    form->Score = 0;
    form->RestTime = 50; // this tick would take the last 50 ms
    form->CurPos = {10, 10};
    form->Speed = {1, 0};
    form->Tick();
    EXPECT_EQ(form->GameState, gsCleared);
    EXPECT_EQ(form->RestTime, 50); // the rest of the tick was skipped
    // 50 ms are less than a tenth of a second and add nothing, so the score is the 200 of stage 2
    // alone.
    EXPECT_EQ(form->Score, 200);
    EXPECT_EQ(form->Stage, 3);
}

TEST_F(PlayLoop, TicksRunOnTheFirstReadingPastTheInterval) {
    form->CurPos = {100, 100};
    form->Speed = {1, 0};
    form->RestTime = 60000;
    form->LastTick = clock.Now;
    // A tick needs more than Interval to have passed, so the wait is 50 + 1 ms.
    EXPECT_EQ(form->IdleWaitMs(), 51);
    Run(50);
    EXPECT_EQ(form->CurPos.X, 100); // exactly LastTick + Interval: not yet
    Run(1);
    EXPECT_EQ(form->CurPos.X, 101);
    EXPECT_EQ(form->LastTick, clock.Now);
    EXPECT_EQ(form->RestTime, 59950); // a fixed step, whatever the real time
    // LastTick moves to the clock's reading at each tick, so nine further ticks take nine times 51
    // ms.
    Run(51 * 9);
    EXPECT_EQ(form->CurPos.X, 110);
}

TEST_F(PlayLoop, AnIntervalOfZeroOrLessTakesOffTheRealTime) {
    for (std::int32_t interval : {0, -20}) {
        form->Rules.Interval = interval;
        form->GameState = gsPlaying;
        form->CurPos = {100, 100};
        form->Speed = {0, 0};
        form->RestTime = 1000;
        form->LastTick = clock.Now;
        // With no positive interval the time taken off is the clock's distance from LastTick: 7 ms
        // here, then 30. If LastTick stayed behind, the second call would take 37 and leave 956.
        clock.Now += 7;
        bool done = false;
        form->AppIdle(done);
        EXPECT_EQ(form->RestTime, 993) << interval;
        EXPECT_EQ(form->LastTick, clock.Now);
        clock.Now += 30;
        form->AppIdle(done);
        EXPECT_EQ(form->RestTime, 963) << interval;
    }
}

TEST_F(PlayLoop, ArrowKeysChangeTheSpeedAndOtherKeysDoNothing) {
    form->Speed = {1, 0};
    // Each arrow changes one part of the speed by 1: three times left takes x from 1 to -2, and
    // down takes y to 1. Return, Escape and 65 leave speed and state alone.
    for (int key : {vkLeft, vkLeft, vkLeft, vkDown, vkReturn, vkEscape, 65})
        Key(key);
    EXPECT_EQ(form->Speed, (TPoint{-2, 1}));
    Key(vkUp);
    Key(vkRight);
    EXPECT_EQ(form->Speed, (TPoint{-1, 0}));
    EXPECT_EQ(form->GameState, gsPlaying);
}

TEST_F(PlayLoop, OverflowRaisesAClearErrorInsteadOfWrapping) {
    form->Speed = {INT32_MAX, 0};
    EXPECT_THROW(Key(vkRight), EIntOverflow);
    form->CurPos = {10, 10};
    form->Speed = {INT32_MAX, 0};
    EXPECT_THROW(form->ComputeNext(), EIntOverflow);
    // Only 5 points fit before the limit, and the 1000 ms left are worth 10 even before the
    // stage's hundreds.
    form->Score = INT32_MAX - 5;
    form->RestTime = 1000;
    form->Canvas.SetPixel(11, 10, clLime);
    form->Speed = {1, 0};
    form->ComputeNext();
    EXPECT_THROW(form->TraceMove(), EIntOverflow);
}

// A trap in a tick is reported once and ends the stage as failed; before,
// the same tick trapped again on every idle call, a message box without end.
TEST_F(PlayLoop, AnOverflowInATickFailsTheStageOnceAndTheStageCanBeRetried) {
    struct Case {
        const char* what;
        TPoint speed;
        std::int32_t score;
        std::int32_t interval;
        std::int64_t firstStepMs; // the clock's move before the first idle call
    };
    // In the second case 10 + INT32_MIN still fits, but the length of that move has no 32-bit
    // value. In the third, 60000 ms are worth 600 points with room for 5. In the last,
    // 3,000,000,000 ms exceed INT32_MAX.
    const Case cases[] = {
        {"the next position overflows", {INT32_MAX, 0}, 0, 50, 1},
        {"the move's length overflows", {INT32_MIN, 0}, 0, 50, 1},
        {"the score overflows at the goal", {1, 0}, INT32_MAX - 5, 50, 1},
        {"the real time since the last tick overflows", {0, 0}, 0, 0, 3'000'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->Canvas.FillRect(0, 0, FieldWidth, FieldHeight, clWhite);
        form->Canvas.SetPixel(11, 10, clLime);
        form->GameState = gsPlaying;
        form->CurPos = {10, 10};
        form->Speed = c.speed;
        form->Score = c.score;
        form->RestTime = 60000;
        form->Rules.Interval = c.interval;
        form->LastTick = clock.Now;
        clock.Now += c.firstStepMs;

        int traps = 0;
        // With an interval of 50 the tick falls due at the 51st call. The calls after it span
        // several more intervals, so a trap that came back would be counted again.
        for (int call = 0; call < 500; ++call) {
            bool done = false;
            try {
                form->AppIdle(done);
            } catch (const EIntOverflow&) {
                ++traps;
            }
            clock.Now += 1;
        }
        EXPECT_EQ(traps, 1);
        EXPECT_EQ(form->GameState, gsFailed);
        EXPECT_EQ(Message(), "\r\nFailed\r\n\r\nRetry  - Return\r\nGiveUp - ESC");
        // The sum that overflowed was not stored.
        EXPECT_EQ(form->Score, c.score);
        EXPECT_EQ(form->IdleWaitMs(), -1); // nothing left to do until a key

        // The last case set the interval to 0, and Run(51) below counts on one tick of 50 ms.
        form->Rules.Interval = 50;
        Key(vkReturn); // the retry plays as any other
        EXPECT_EQ(form->GameState, gsPlaying);
        PassStartMessages();
        const TPoint start = form->CurPos;
        EXPECT_NO_THROW(Run(51));
        // One step to the right shows that the retry starts with speed (1, 0) and not with the one
        // that overflowed.
        EXPECT_EQ(form->CurPos, (TPoint{start.X + 1, start.Y}));
        EXPECT_EQ(form->GameState, gsPlaying);
    }
}

} // namespace
} // namespace mirelvon::test
