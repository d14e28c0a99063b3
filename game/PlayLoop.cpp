// The play loop: idle ticks, the motion of the dot, the trace that decides
// every collision by reading pixels back, arrow keys and the stage outcomes.
#include "core/Arith.h"
#include "core/Extended.h"
#include "core/NumberFormat.h"
#include "game/Form_Game.h"
#include "records/Variables.h"

#include <algorithm>

namespace mirelvon {

namespace {
std::int32_t Abs32(std::int32_t v) {
    return v < 0 ? CheckedSub(0, v) : v;
}
} // namespace

void TForm_Game::AppIdle(bool& done) {
    if (GameState == gsPlaying && !Paused) {
        const std::int64_t now = clock_.NowMs();
        if (StartPhase != TStartPhase::None) {
            if (now >= StartPhaseEnds) FinishStartPhase();
        } else if (now > LastTick + Rules.Interval) {
            Tick();
            LastTick = now;
        }
    }
    done = IdleWaitMs() != 0;
}

std::int64_t TForm_Game::IdleWaitMs() {
    if (GameState != gsPlaying || Paused) return -1;
    const std::int64_t now = clock_.NowMs();
    if (StartPhase != TStartPhase::None) return std::max<std::int64_t>(0, StartPhaseEnds - now);
    // A tick runs on the first reading past LastTick + Rules.Interval.
    return std::max<std::int64_t>(0, LastTick + Rules.Interval + 1 - now);
}

void TForm_Game::Tick() {
    RunTicks = CheckedAdd64(RunTicks, 1);
    TickElapsed = 0;
    try {
        ComputeNext();
        TraceMove();
        // Once the trace has ended the stage, the rest of the tick is skipped:
        // a goal reached in the tick in which the time runs out is still a clear.
        if (GameState != gsPlaying) return;
        if (Rules.Interval > 0) {
            RestTime = CheckedSub(RestTime, Rules.Interval);
        } else {
            const std::int64_t elapsed = CheckedSub64(clock_.NowMs(), LastTick);
            TickElapsed = elapsed;
            RestTime = CheckedSub(RestTime, Narrow32(elapsed));
        }
        ShowRestTime();
        if (RestTime <= 0) StageFailed();
    } catch (...) {
        // A trap in a tick (an overflow of the dot's speed, position, time or
        // score) would trap again in the same way on every following tick:
        // the stage ends as failed, so the player can retry or give up, and
        // the trap is still reported, once.
        StageFailed();
        throw;
    }
}

void TForm_Game::ComputeNext() {
    NextPos.X = CheckedAdd(CurPos.X, Speed.X);
    NextPos.Y = CheckedAdd(CurPos.Y, Speed.Y);
}

void TForm_Game::TraceMove() {
    const std::int32_t dx = CheckedSub(NextPos.X, CurPos.X);
    const std::int32_t dy = CheckedSub(NextPos.Y, CurPos.Y);
    const std::int32_t n = std::max(Abs32(dx), Abs32(dy));
    if (n <= 0) return;
    // The steps are single-precision floats; their multiples are formed in
    // extended precision, so 5/6 stepped three times rounds to 2, not 3.
    const Extended en = Extended::FromInt(n);
    const Extended sx = Extended::FromFloat((Extended::FromInt(dx) / en).ToFloat());
    const Extended sy = Extended::FromFloat((Extended::FromInt(dy) / en).ToFloat());
    const std::int32_t w = Canvas.Width(), h = Canvas.Height();
    std::int32_t x = CurPos.X, y = CurPos.Y;
    for (std::int32_t i = 1; i <= n; ++i) {
        const Extended ei = Extended::FromInt(i);
        x = CheckedAdd(CurPos.X, Narrow32(RoundOff(ei * sx)));
        y = CheckedAdd(CurPos.Y, Narrow32(RoundOff(ei * sy)));
        TColor c;
        if (x < 0 || x >= w || y < 0 || y >= h) {
            c = clRed; // leaving the field is a wall hit; nothing is painted
        } else {
            // Read first, then blacken: the trail covers walls and goal too.
            c = Canvas.PixelAt(x, y);
            Canvas.SetPixel(x, y, clBlack);
        }
        if (c == clRed) {
            StageFailed();
            break;
        }
        if (c == clLime) {
            if (Stage < Rules.LastStage)
                StageClear();
            else
                AllClear();
            break;
        }
    }
    CurPos = {x, y};
}

void TForm_Game::PlayKey(int key) {
    switch (key) {
    case vkLeft:
        Speed.X = CheckedSub(Speed.X, 1);
        break;
    case vkRight:
        Speed.X = CheckedAdd(Speed.X, 1);
        break;
    case vkUp:
        Speed.Y = CheckedSub(Speed.Y, 1);
        break;
    case vkDown:
        Speed.Y = CheckedAdd(Speed.Y, 1);
        break;
    default:
        break; // a running stage cannot be left
    }
}

bool TForm_Game::TogglePause() {
    if (GameState != gsPlaying) return false;
    if (StartPhase != TStartPhase::None) {
        PauseAsked = !PauseAsked;
        return true;
    }
    if (!Paused) return PauseStage();
    // The stage goes on where it stopped: the time paused is no part of the
    // tick under way, whatever Interval says.
    LastTick = CheckedAdd64(LastTick, CheckedSub64(clock_.NowMs(), PausedAt));
    Paused = false;
    return true;
}

bool TForm_Game::PauseStage() {
    if (GameState != gsPlaying || Paused) return false;
    if (StartPhase != TStartPhase::None) {
        if (PauseAsked) return false;
        PauseAsked = true;
        return true;
    }
    Paused = true;
    PauseAsked = false;
    PausedAt = clock_.NowMs();
    return true;
}

void TForm_Game::StageFailed() {
    GameState = gsFailed;
    ShowMessageLines({"Failed", "", "Retry  - Return", "GiveUp - ESC"});
}

namespace {
// A cleared stage is worth one point per full tenth of a second left plus 100
// points per stage number.
std::int32_t StageWorth(std::int32_t restTime, std::int32_t stage) {
    return CheckedAdd(restTime / 100, CheckedMul(stage, 100));
}
std::string ScoreChange(std::int32_t old, std::int32_t now, const TNumberSeparators& seps) {
    return "Score " + FormatN(std::int64_t{old}, 0, 0, seps) + " -> " +
           FormatN(std::int64_t{now}, 0, 0, seps);
}
} // namespace

std::int32_t TForm_Game::ScoreClearedStage(TGameState state) {
    GameState = state;
    const std::int32_t old = Score;
    Score = CheckedAdd(old, StageWorth(RestTime, Stage));
    ShowScore();
    RunLastStage = Stage;
    return old;
}

void TForm_Game::StageClear() {
    const std::int32_t old = ScoreClearedStage(gsCleared);
    Stage = CheckedAdd(Stage, 1); // the readout changes when the next stage starts
    ShowMessageLines({"Goal!", ScoreChange(old, Score, Numbers), "", "NextStage - Return"});
}

void TForm_Game::AllClear() {
    const std::int32_t old = ScoreClearedStage(gsAllCleared); // Stage stays the final one
    ShowMessageLines({"Last Stage Clear!", ScoreChange(old, Score, Numbers), "", "Push Return"});
}

} // namespace mirelvon
