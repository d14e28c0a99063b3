// The title screen: mode and stage selection, starting a run, closing.
#include "game/Form_Game.h"
#include "records/Variables.h"

namespace mirelvon {

void TForm_Game::GoTitle() {
    GameState = gsTitle;
    StartPhase = TStartPhase::None;
    ResetFieldSize();
    Score = 0; // the score readout keeps the last run's value until a stage starts
    Pnl_Name.Visible = false;
    Pnl_Canvas.Visible = true;
    ShowRanking();
    Img_Canvas.Visible = false;
    ShowStage();
    ShowMode();
    ShowTitleMessage();
    Lbl_maker.Left = Pnl_Canvas.ClientWidth() - Lbl_maker.Width - 10;
    Lbl_maker.Top = Pnl_Canvas.ClientHeight() - Lbl_maker.Height - 10;
    Lbl_maker.Visible = true;
}

void TForm_Game::ShowKeysNote(const std::string& text) {
    SetCaption(Lbl_Keys, text);
    // Level with the maker's last line, against the other side: the message
    // block ends far above it, and the maker's lines are right-aligned.
    Lbl_Keys.Left = 10;
    Lbl_Keys.Top = Pnl_Canvas.ClientHeight() - Lbl_Keys.Height - 10;
    Lbl_Keys.Visible = !text.empty() && GameState == gsTitle;
}

void TForm_Game::ShowTitleMessage() {
    ShowMessageLines({GameTitle, "     Mode = " + ModeName(Mode), "", "Start       - Return",
                      "ModeSelect  - \u2191,\u2193", "StageSelect - \u2190,\u2192",
                      "Close       - ESC"});
}

void TForm_Game::TitleKey(int key) {
    switch (key) {
    case vkReturn:
        RunStartStage = Stage;
        RunLastStage = Stage;
        RunTicks = 0;
        BeginStage(true);
        break;
    case vkEscape:
        CloseRequested = true;
        break;
    case vkLeft:
        Stage = Stage > 1 ? Stage - 1 : Rules.LastStage;
        ShowStage();
        break;
    case vkRight:
        Stage = Stage < Rules.LastStage ? Stage + 1 : 1;
        ShowStage();
        break;
    case vkUp:
        // Bitmap is skipped: no stage is ever drawn from a picture.
        Mode = Mode == mdNormal   ? mdRandom
               : Mode == mdRandom ? mdMaze
                                  : static_cast<TMode>(Mode - 1);
        ShowTitleMessage();
        break;
    case vkDown:
        Mode = Mode == mdRandom ? mdNormal
               : Mode == mdMaze ? mdRandom
                                : static_cast<TMode>(Mode + 1);
        ShowTitleMessage();
        break;
    default:
        break;
    }
}

} // namespace mirelvon
