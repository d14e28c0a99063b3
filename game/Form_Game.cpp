// The main form's life: creation, the first show, key routing, destruction,
// and the layout of its panels.
#include "game/Form_Game.h"

#include "core/Extended.h"
#include "core/Version.h"
#include "records/Settings.h"
#include "records/Variables.h"

#include <filesystem>

namespace mirelvon {

// Sets up the controls as plain data and measures them; game values, texts and the loaded settings
// come later in FormCreate. Rules starts as a copy of settings.Rules as passed in, and FormCreate
// copies it again after loading.
TForm_Game::TForm_Game(IClock& clock, IRandom& random, const ITextMeasurer& measurer,
                       ISettingsStore& store, TGameSettings& settings, std::string exeDir)
    : Settings(settings), Rules(settings.Rules), clock_(clock), random_(random),
      measurer_(measurer), store_(store), exeDir_(std::move(exeDir)) {
    // The designed controls: names, parents' fonts and fixed places.
    Pnl_Head.Name = "Pnl_Head";
    Pnl_Head.Font = {20, clBlack};
    Pnl_Head.Height = HeadHeight;
    Pnl_Canvas.Name = "Pnl_Canvas";
    Pnl_Canvas.RaisedBevel = false;
    Pnl_Canvas.Font = FormFont;
    Pnl_Name.Name = "Pnl_Name";
    Pnl_Name.Font = FormFont;
    Pnl_Rank.Name = "Pnl_Rank";
    Pnl_Rank.Font = FormFont;
    Img_Canvas.Name = "Img_Canvas";

    // Each label gets its own copy of the font, so recolouring one label later, as FormCreate does
    // with Lbl_Message, leaves its panel and the other labels alone.
    auto label = [](TLabel& l, const char* name, std::int32_t left, std::int32_t top, TFont font) {
        l.Name = name;
        l.Left = left;
        l.Top = top;
        l.Font = font;
    };
    label(Lbl_Stage, "Lbl_Stage", 8, 8, Pnl_Head.Font);
    label(Lbl_Mode, "Lbl_Mode", 104, 8, Pnl_Head.Font);
    label(Lbl_Rest, "Lbl_Rest", 224, 8, Pnl_Head.Font);
    label(Lbl_Score, "Lbl_Score", 376, 8, Pnl_Head.Font);
    label(Lbl_Message, "Lbl_Message", 0, 0, {24, clBlack});
    label(Lbl_maker, "Lbl_maker", 0, 0, FormFont);
    Lbl_maker.Alignment = TAlignment::Right;
    label(Lbl_Head, "Lbl_Head", 0, 0, {24, clBlack});
    label(Lbl_Rank, "Lbl_Rank", 0, 0, {24, clBlack});
    Lbl_Rank.ShowAccelChar = false;
    label(Lbl_Name, "Lbl_Name", 0, 0, {24, clBlack});
    Lbl_Name.ShowAccelChar = false;
    label(Lbl_NamePos, "Lbl_NamePos", 0, 0, {24, clBlack});
    label(Lbl_NameMes, "Lbl_NameMes", 0, 0, {20, clBlack});
    label(Lbl_Keys, "Lbl_Keys", 0, 0, FormFont);
    Lbl_Keys.Visible = false;
    label(Lbl_RankHead, "Lbl_RankHead", 16, 8, {24, clBlack});
    Lbl_RankHead.Caption = "Ranking";
    const char* rankNames[] = {"Lbl_Rank1", "Lbl_Rank2", "Lbl_Rank3", "Lbl_Rank4", "Lbl_Rank5"};
    // All five lines start at top 40; FormCreate spreads them out once it can work from the
    // measured height of Lbl_Rank1.
    for (std::int32_t n = 1; n <= 5; ++n)
        label(*FindRankLabel(n), rankNames[n - 1], 24, 40, {20, clBlack});
    // Measuring has to follow the font and caption assignments above, since the size depends on
    // both.
    for (TLabel* l : {&Lbl_Stage, &Lbl_Mode, &Lbl_Rest, &Lbl_Score, &Lbl_Message, &Lbl_maker,
                      &Lbl_Head, &Lbl_Rank, &Lbl_Name, &Lbl_NamePos, &Lbl_NameMes, &Lbl_RankHead,
                      &Lbl_Rank1, &Lbl_Rank2, &Lbl_Rank3, &Lbl_Rank4, &Lbl_Rank5})
        l->Resize(measurer_);
    Realign();
}

TLabel* TForm_Game::FindRankLabel(std::int32_t n) {
    switch (n) {
    case 1:
        return &Lbl_Rank1;
    case 2:
        return &Lbl_Rank2;
    case 3:
        return &Lbl_Rank3;
    case 4:
        return &Lbl_Rank4;
    case 5:
        return &Lbl_Rank5;
    default:
        return nullptr;
    }
}

std::string TForm_Game::FormCreate() {
    // The idle handler is the front end's to call; the random source comes
    // seeded from the clock by whoever made it.
    std::string exe = exeDir_;
    // An empty folder stays empty; adding a separator to it would turn "no folder" into the root
    // path.
    if (!exe.empty() && exe.back() != '/' && exe.back() != '\\')
        exe += static_cast<char>(std::filesystem::path::preferred_separator);
    Settings.Records.ExePath = exe;

    Mode = mdNormal;
    Stage = 1;
    Score = 0;
    RestTime = 0; // the settings are only read at the end

    Caption = GameTitle;
    ResetFieldSize();

    Pnl_Head.Caption.clear();
    for (TLabel* l : {&Lbl_Stage, &Lbl_Mode, &Lbl_Score, &Lbl_Rest})
        SetCaption(*l, "");

    Pnl_Canvas.Caption.clear();
    SetCaption(Lbl_Message, "");
    Lbl_Message.Font.Color = clBlue;
    Lbl_Message.Resize(measurer_);
    SetCaption(Lbl_maker, std::string("Version ") + GameVersion + "\r\nMirelvon team 2026");

    Pnl_Name.Caption.clear();
    Pnl_Name.Visible = false;
    Lbl_Name.Font.Color = clBlue;
    Lbl_NamePos.Font.Color = clBlue;

    Pnl_Rank.Caption.clear();
    Pnl_Rank.Visible = false;
    // Pnl_Rank was just hidden, so the canvas and name panels take back the full client width.
    Realign();

    // Stack the ranking lines: each 2.2 line heights below the one before.
    const std::int32_t step = static_cast<std::int32_t>(Trunc(
        Extended::FromInt(Lbl_Rank1.Height) * (Extended::FromInt(22) / Extended::FromInt(10))));
    for (std::int32_t n = 2; n <= 5; ++n)
        FindRankLabel(n)->Top = FindRankLabel(n - 1)->Top + step;

    ShowStage();
    ShowMode();
    ShowRestTime();
    ShowScore();

    Snapshot = TPlayfield();

    std::string notice = LoadSettings(store_, Settings);
    // Rules is a separate copy, so a challenge can replace it for its run without changing the
    // Settings that FormDestroy saves.
    Rules = Settings.Rules;
    return notice;
}

void TForm_Game::FormShow() {
    GoTitle();
}

// If saving raises, the exception leaves from here before the snapshot is cleared.
void TForm_Game::FormDestroy() {
    SaveSettings(store_, Settings);
    Snapshot = TPlayfield();
}

// The state is read once per key: a handler that changes GameState affects only the next key, so
// one Return cannot act in two states.
void TForm_Game::FormKeyDown(int key) {
    switch (GameState) {
    case gsTitle:
        TitleKey(key);
        break;
    case gsPlaying:
        PlayKey(key);
        break;
    case gsCleared:
        ClearedKey(key);
        break;
    case gsFailed:
        FailedKey(key);
        break;
    case gsAllCleared:
        AllClearedKey(key);
        break;
    case gsNameEntry:
        NameEntryKey(key);
        break;
    case gsNone:
        break; // before the title is first shown
    }
}

// The client height is built from the header's height, so Pnl_Head.Height must be set before this
// runs.
void TForm_Game::ResetFieldSize() {
    if (Canvas.Width() != FieldWidth || Canvas.Height() != FieldHeight)
        Canvas.SetSize(FieldWidth, FieldHeight);
    ClientWidth = FormClientWidth;
    ClientHeight = Pnl_Head.Height + FieldHeight;
    Realign();
}

// Nothing calls this automatically when Visible or the client size changes. ShowMessageLines
// centres its block on Pnl_Canvas, so lay out first and place the message afterwards.
void TForm_Game::Realign() {
    Pnl_Head.Left = 0;
    Pnl_Head.Top = 0;
    Pnl_Head.Width = ClientWidth;
    const std::int32_t top = Pnl_Head.Height;
    const std::int32_t height = ClientHeight - top;
    std::int32_t rest = ClientWidth;
    // With the ranking shown, a client width of 540 leaves 340 for the panels on the left. While
    // hidden, Pnl_Rank keeps its old bounds.
    if (Pnl_Rank.Visible) {
        rest -= RankPanelWidth;
        Pnl_Rank.Left = rest;
        Pnl_Rank.Top = top;
        Pnl_Rank.Width = RankPanelWidth;
        Pnl_Rank.Height = height;
    }
    // Both panels get the same rectangle, so they overlap; BeginNameEntry hides one as it shows
    // the other.
    for (TPanel* p : {&Pnl_Canvas, &Pnl_Name}) {
        p->Left = 0;
        p->Top = top;
        p->Width = rest;
        p->Height = height;
    }
    // The image copies the panel's size, so this must come after the loop above.
    Img_Canvas.Left = 0;
    Img_Canvas.Top = 0;
    Img_Canvas.Width = Pnl_Canvas.Width;
    Img_Canvas.Height = Pnl_Canvas.Height;
}

} // namespace mirelvon
