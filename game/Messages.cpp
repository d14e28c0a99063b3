// The message block over the playfield and the four header readouts.
#include "core/NumberFormat.h"
#include "game/Form_Game.h"

#include <cstdlib>

namespace mirelvon {

void TForm_Game::ShowMessageLines(const std::vector<std::string>& lines) {
    // Every line, the first included, follows a line break: the block always
    // opens with a blank line.
    std::string text;
    for (const std::string& line : lines)
        text += "\r\n" + line;
    SetCaption(Lbl_Message, text);
    if (text.empty()) {
        Lbl_Message.Visible = false;
        return;
    }
    Lbl_Message.Left = (Pnl_Canvas.ClientWidth() - Lbl_Message.Width) / 2;
    Lbl_Message.Top = (Pnl_Canvas.ClientHeight() - Lbl_Message.Height) / 3;
    Lbl_Message.Visible = true;
}

void TForm_Game::ShowStage() {
    SetCaption(Lbl_Stage, "Stage " + std::to_string(Stage));
}

void TForm_Game::ShowMode() {
    SetCaption(Lbl_Mode, "");
}

void TForm_Game::ShowScore() {
    SetCaption(Lbl_Score, "Score " + FormatN(std::int64_t{Score}, 0, 0, Numbers));
}

void TForm_Game::ShowRestTime() {
    // Seconds with one decimal, rounded half away from zero, worked out on the
    // whole milliseconds so no binary fraction can tip a tie.
    const std::int64_t ms = RestTime;
    const std::int64_t tenths = (std::llabs(ms) + 50) / 100;
    std::string text =
        FormatN(tenths / 10, 0, 0, Numbers) + Numbers.Decimal + std::to_string(tenths % 10);
    if (ms < 0 && tenths != 0) text = "-" + text;
    SetCaption(Lbl_Rest, "Time " + text);
}

} // namespace mirelvon
