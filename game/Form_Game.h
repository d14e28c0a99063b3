// TForm_Game: the main form. It holds the game fields, the controls as plain
// data and every game method; the front end feeds it keys and idle calls and
// draws its controls. It never touches a window, a clock or a file itself:
// those come in through the interfaces it is given.
#pragma once

#include "core/Interfaces.h"
#include "core/NumberFormat.h"
#include "core/Playfield.h"
#include "core/Types.h"
#include "core/Widgets.h"
#include "records/SettingsStore.h"
#include "records/Variables.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace mirelvon {

// The game's name as its window and its title screen show it.
constexpr const char* GameTitle = "Mirelvon for Windows";

// The header strip above the playfield.
constexpr std::int32_t HeadHeight = 41;
constexpr std::int32_t RankPanelWidth = 200;
constexpr std::int32_t FormClientWidth = 540;

// The start messages of a stage.
enum class TStartPhase { None, Ready, Go };

class TForm_Game {
  public:
    // settings: the game's settings and ranking, which FormCreate reads from
    // the store and FormDestroy writes back; they belong to whoever made the
    // form and outlive it. exeDir: the program's folder (ExePath), empty where
    // there is none.
    TForm_Game(IClock& clock, IRandom& random, const ITextMeasurer& measurer, ISettingsStore& store,
               TGameSettings& settings, std::string exeDir = {});

    // --- settings ------------------------------------------------------------
    // The game's settings and ranking, as read and to be saved.
    TGameSettings& Settings;
    // The rules this game plays under: the player's once they are read, or a
    // challenge's for its run.
    TRules Rules;
    // How numbers are written: the separators of the player's locale, as
    // the front end read them.
    TNumberSeparators Numbers;

    // --- game fields -------------------------------------------------------
    TGameState GameState = gsNone;
    std::int32_t Stage = 1;
    TMode Mode = mdNormal;
    std::int32_t Score = 0;
    std::int32_t RestTime = 0;
    std::int64_t LastTick = 0;
    TPoint CurPos{};
    TPoint NextPos{};
    TPoint Speed{};
    TPoint StartPos{};
    std::int32_t RunStartStage = 1;
    std::int32_t RunLastStage = 1;
    std::int32_t RankIndex = 5;
    // False for a run whose score takes no place in the ranking (one played
    // for a challenge): its end goes straight back to the title.
    bool Ranked = true;
    std::int32_t NameCursor = 1;
    // The ticks of the run so far (from the Return on the title), and what
    // the last tick took off the clock when Interval <= 0 lets real time
    // pass: what a recorded run stamps its keys and checkpoints with.
    std::int64_t RunTicks = 0;
    std::int64_t TickElapsed = 0;

    // The playfield (the picture of Img_Canvas) and its copy as the builder
    // left it, for retries.
    TPlayfield Canvas;
    TPlayfield Snapshot;

    // The start messages: which one shows and when it ends (clock ms).
    TStartPhase StartPhase = TStartPhase::None;
    std::int64_t StartPhaseEnds = 0;

    // The name being edited in name entry, as bytes (shown by Lbl_Name).
    std::string EditName;

    // Set when the window is to close (Esc on the title).
    bool CloseRequested = false;

    // A stage the player stopped: no tick runs, the picture covers the
    // playfield, and only the pause key goes on. A pause asked for during the
    // start messages waits for them to end and comes before the first tick.
    bool Paused = false;
    bool PauseAsked = false;
    std::int64_t PausedAt = 0; // clock ms

    // The key card over the whole form: its lines (a tab splits a line into
    // the key and what it does), empty while no card shows.
    std::vector<std::string> KeyCard;

    // --- controls ----------------------------------------------------------
    TFont FormFont{-15, clBlack};
    std::int32_t ClientWidth = FormClientWidth;
    std::int32_t ClientHeight = HeadHeight + FieldHeight;
    std::string Caption;
    TPanel Pnl_Head, Pnl_Canvas, Pnl_Name, Pnl_Rank;
    TImage Img_Canvas;
    TLabel Lbl_Stage, Lbl_Mode, Lbl_Rest, Lbl_Score;
    TLabel Lbl_Message, Lbl_maker;
    TLabel Lbl_Head, Lbl_Rank, Lbl_Name, Lbl_NamePos, Lbl_NameMes;
    TLabel Lbl_RankHead, Lbl_Rank1, Lbl_Rank2, Lbl_Rank3, Lbl_Rank4, Lbl_Rank5;
    // Our own label: the key preset F2 chose, shown for a moment in the
    // title's bottom left corner, where no line of the title ever is.
    TLabel Lbl_Keys;

    // The label of a ranking line by its number 1 to 5 (nullptr otherwise),
    // as the form finds its components by name.
    TLabel* FindRankLabel(std::int32_t n);

    // --- start-up and shut-down -------------------------------------------
    // Returns a message for the player when the settings could not be read.
    std::string FormCreate();
    void FormShow();
    void FormDestroy(); // saves the settings; may raise ESettingsWriteError
    void FormKeyDown(int key);

    // --- playfield and layout ----------------------------------------------
    void ResetFieldSize();
    // Lays out the panels below the header after a panel was shown or hidden.
    void Realign();

    // --- message overlay and readouts --------------------------------------
    void ShowMessageLines(const std::vector<std::string>& lines);
    void ShowMessageLines(std::initializer_list<std::string> lines) {
        ShowMessageLines(std::vector<std::string>(lines));
    }
    void ShowStage();
    void ShowMode();
    void ShowScore();
    void ShowRestTime();

    // --- play loop ----------------------------------------------------------
    // The idle handler. done tells the caller whether it may wait; see also
    // IdleWaitMs for how long.
    void AppIdle(bool& done);
    // How long the caller may sleep before AppIdle has work again: 0 for at
    // once, -1 for "until the next key".
    std::int64_t IdleWaitMs();
    void Tick();
    void ComputeNext();
    void TraceMove();
    void PlayKey(int key);
    // The pause key on a stage: stops it, resumes it, or (during the start
    // messages) asks for a pause or takes the request back. Returns whether
    // anything changed.
    bool TogglePause();
    // Stops a running stage (or asks to), never resumes one: what a lost
    // focus does. Returns whether anything changed.
    bool PauseStage();
    void StageFailed();
    void StageClear();
    void AllClear();

    // --- stage start ---------------------------------------------------------
    void BeginStage(bool newLayout);
    void BuildStage();

    // --- title and key dispatch ---------------------------------------------
    void GoTitle();
    void ShowTitleMessage();
    void TitleKey(int key);
    // Shows `text` in Lbl_Keys while the title shows, or hides it (empty).
    void ShowKeysNote(const std::string& text);
    void ClearedKey(int key);
    void FailedKey(int key);
    void AllClearedKey(int key);
    void EndRun();

    // --- ranking and name entry ---------------------------------------------
    void InsertScore();
    void ShowRanking();
    void BeginNameEntry();
    void NameEntryKey(int key);

    const ITextMeasurer& Measurer() const { return measurer_; }
    ISettingsStore& Store() const { return store_; }

  private:
    void SetCaption(TLabel& label, const std::string& text) { label.SetCaption(text, measurer_); }
    void FinishStartPhase();
    // Enters the state after a goal, adds the stage's worth to the score and
    // notes the stage as cleared; returns the score before.
    std::int32_t ScoreClearedStage(TGameState state);

    IClock& clock_;
    IRandom& random_;
    const ITextMeasurer& measurer_;
    ISettingsStore& store_;
    std::string exeDir_;
};

} // namespace mirelvon
