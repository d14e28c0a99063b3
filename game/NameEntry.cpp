// Name entry, arcade style: the caret moves over three places and Up and Down
// cycle the character under it through space to "Z".
#include "game/Form_Game.h"
#include "records/AnsiText.h"
#include "records/Variables.h"

namespace mirelvon {

namespace {
const char* CaretFor(std::int32_t place) {
    switch (place) {
    case 1:
        return "^  ";
    case 2:
        return " ^ ";
    default:
        return "  ^";
    }
}
} // namespace

void TForm_Game::BeginNameEntry() {
    GameState = gsNameEntry;
    ResetFieldSize();
    Pnl_Canvas.Visible = false;
    Pnl_Name.Visible = true;
    NameCursor = 1;
    Img_Canvas.Visible = false;

    Lbl_Head.Left = 16;
    Lbl_Head.Top = 16;
    SetCaption(Lbl_Head, "NameEntry");
    Lbl_Rank.Left = Lbl_Head.Left + 8;
    Lbl_Rank.Top = Lbl_Head.Top + Lbl_Head.Height + 8;
    SetCaption(Lbl_Rank, "Rank " + std::to_string(RankIndex + 1));
    Lbl_Name.Left = Lbl_Rank.Left + Lbl_Rank.Width + 16;
    Lbl_Name.Top = Lbl_Rank.Top;
    // A shorter name (from an edited settings file, or one whose blanks the
    // file dropped) is padded with spaces to three places, so Up and Down
    // always have a character to change.
    EditName = Settings.Records.LastName;
    EditName.resize(3, ' ');
    SetCaption(Lbl_Name, AnsiToUtf8(EditName));
    Lbl_NamePos.Left = Lbl_Name.Left;
    Lbl_NamePos.Top = Lbl_Name.Top + Lbl_Name.Height;
    SetCaption(Lbl_NamePos, "^");
    Lbl_NameMes.Left = Lbl_Head.Left + 8;
    Lbl_NameMes.Top = Lbl_NamePos.Top + Lbl_NamePos.Height;
    SetCaption(Lbl_NameMes, "Enter  - Return\r\nMove   - \u2190,\u2192\r\nSelect - \u2191,\u2193");

    ShowRanking();
    if (TLabel* l = FindRankLabel(RankIndex + 1)) l->Font.Color = clRed;
}

void TForm_Game::NameEntryKey(int key) {
    const std::size_t at = static_cast<std::size_t>(NameCursor - 1);
    switch (key) {
    case vkLeft:
        if (NameCursor > 1) --NameCursor;
        SetCaption(Lbl_NamePos, CaretFor(NameCursor));
        break;
    case vkRight:
        if (NameCursor < 3) ++NameCursor;
        SetCaption(Lbl_NamePos, CaretFor(NameCursor));
        break;
    case vkUp: {
        int c = static_cast<unsigned char>(EditName.at(at)) - 1;
        if (c < 32) c = 90;
        EditName[at] = static_cast<char>(c);
        SetCaption(Lbl_Name, AnsiToUtf8(EditName));
        break;
    }
    case vkDown: {
        int c = static_cast<unsigned char>(EditName.at(at)) + 1;
        if (c > 90) c = 32;
        EditName[at] = static_cast<char>(c);
        SetCaption(Lbl_Name, AnsiToUtf8(EditName));
        break;
    }
    case vkReturn: {
        // The padding of a shorter name is no part of it where it is still
        // blank at the end: Return without an edit stores the offered name
        // unchanged.
        const std::string& last = Settings.Records.LastName;
        const std::size_t offered = last.size() < 3 ? last.size() : 3;
        std::size_t keep = EditName.size();
        while (keep > offered && EditName[keep - 1] == ' ')
            --keep;
        EditName.resize(keep);
        Settings.Records.LastName = EditName;
        Settings.Records.ScoreRanks.at(static_cast<std::size_t>(RankIndex)) =
            TScoreRank{Score, EditName, RunStartStage, RunLastStage, Mode};
        GoTitle();
        break;
    }
    default:
        break;
    }
}

} // namespace mirelvon
