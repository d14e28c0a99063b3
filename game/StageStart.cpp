// Starting a stage: a new layout or a replay of the last one, the dot at its
// start, and the "Ready" / "Go!" messages before the first tick.
#include "core/Arith.h"
#include "game/Form_Game.h"
#include "records/Variables.h"
#include "stages/Builders.h"

namespace mirelvon {

namespace {
constexpr std::int64_t ReadyMs = 1000;
constexpr std::int64_t GoMs = 500;
} // namespace

void TForm_Game::BeginStage(bool newLayout) {
    GameState = gsPlaying;
    Paused = false;
    PauseAsked = false;
    Lbl_maker.Visible = false;
    Lbl_Keys.Visible = false;
    Pnl_Rank.Visible = false;
    Realign(); // the playfield spans the whole width again
    RestTime = CheckedMul(Rules.GameTime, 1000);
    ShowStage();
    ShowMode();
    ShowScore();
    ShowRestTime();
    if (newLayout) {
        BuildStage();
        CopyPicture(Canvas, Snapshot);
        StartPos = CurPos;
    } else {
        // A retry: the identical layout, goal and start, with a clean trail.
        CopyPicture(Snapshot, Canvas);
        CurPos = StartPos;
    }
    Speed = {1, 0};
    NextPos = CurPos;
    if (Canvas.Contains(CurPos.X, CurPos.Y)) Canvas.SetPixel(CurPos.X, CurPos.Y, clBlack);
    Img_Canvas.Visible = true;
    // The start messages run on the clock rather than blocking: the window
    // keeps painting, no tick runs until they are over, and arrow keys
    // pressed meanwhile already change the speed.
    ShowMessageLines({"Ready"});
    StartPhase = TStartPhase::Ready;
    StartPhaseEnds = clock_.NowMs() + ReadyMs;
}

void TForm_Game::FinishStartPhase() {
    if (StartPhase == TStartPhase::Ready) {
        ShowMessageLines({"Go!"});
        StartPhase = TStartPhase::Go;
        StartPhaseEnds = clock_.NowMs() + GoMs;
        return;
    }
    ShowMessageLines({""}); // an empty line clears the block
    StartPhase = TStartPhase::None;
    LastTick = clock_.NowMs();
    if (PauseAsked) PauseStage(); // before the first tick
}

void TForm_Game::BuildStage() {
    ResetFieldSize();
    Img_Canvas.Visible = false;
    Img_Canvas.Visible = true;
    CurPos = BuildLayout(Canvas, random_, Stage, Mode);
}

} // namespace mirelvon
