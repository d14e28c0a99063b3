// The program's life, written once for every front end: the order of
// start-up (the settings read, any notice shown, the window made and sized,
// the title shown, the first frame presented, the window shown), each step
// of the loop (controllers, the idle call, the frame painted where it
// changed, how long to sleep), keys in, the window's own keys, the close
// request, and the save on the way out, run once whichever way out comes
// first. Every error the game raises is shown through the front end and the
// game goes on. A front end only does what names its system: its events in,
// the frame out, its glyphs, its waits, its error box. The session also
// tells when a run begins and ends (session/RunEvents.h) and seeds each
// run's layouts.
#pragma once

#include "core/Frame.h"
#include "core/GameRandom.h"
#include "core/GlyphCache.h"
#include "core/Interfaces.h"
#include "game/FormPainter.h"
#include "game/Form_Game.h"
#include "records/SettingsStore.h"
#include "session/KeyCard.h"
#include "session/KeyTable.h"
#include "session/PadPoller.h"
#include "session/ReplayLink.h"
#include "session/ReplayShelf.h"
#include "session/RunEvents.h"
#include "session/RunRecorder.h"
#include "session/SoundEffects.h"
#include "session/WindowPolicy.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirelvon {

// What the session asks of a front end.
class IFrontEnd {
  public:
    virtual ~IFrontEnd() = default;
    // Tells the player about an error and returns once it has been seen (a
    // message box, the error stream, the page).
    virtual void ShowError(const std::string& message) = 0;
    // Makes the window, not yet shown, for a client area of `client`
    // (the form's size at factor 1). Raises std::exception with a message
    // for the player when it cannot.
    virtual void OpenWindow(const std::string& caption, TSize client) = 0;
    // What the front end knows of the screen the window is on now.
    virtual TScreenFacts Screen() = 0;
    // Gives the (windowed) window a client area of `client` x `scale`. At
    // the start, before the window is shown, the system places it by its
    // new size; later it grows or shrinks about its middle, kept on screen.
    virtual void SetWindowScale(TSize client, std::int32_t scale) = 0;
    // Switches fullscreen; false when the system would not (said already).
    virtual bool SetFullscreen(bool on) = 0;
    // Shows the window once its first frame is there.
    virtual void ShowWindow() = 0;
    // Puts the frame on the screen: only the rectangles in `changed`, or
    // all of it when `all` (a new window, an exposed one, a new size).
    virtual void Present(const TFrame& frame, const std::vector<TRect>& changed, bool all) = 0;
    // Hides the window on the way out, before the save.
    virtual void HideWindow() = 0;
};

// How watching a run begins and ends: the run's own title first for
// `TitleHoldMs` (0: the run begins at once), and once its last outcome
// screen shows, the game's title back after `EndHoldMs` (-1: the screen
// stays until Esc).
struct TWatchStyle {
    std::int64_t TitleHoldMs = 0;
    std::int64_t EndHoldMs = 3000;
};
// A ranking entry's run watched from the title: the player has just seen the
// title, and the title comes back by itself.
constexpr TWatchStyle TitleWatchStyle{0, 3000};
// A run opened to be watched: its title first, its last screen kept.
constexpr TWatchStyle OpenedWatchStyle{1500, -1};

// How a session shows another's run (a watch) in the player's window: in
// the player's palette, and with a word that says so in the header's free
// space.
struct TPictureLook {
    std::int32_t Palette = -1; // -1: the session's own settings'
    std::string HeaderMark;    // "": none
};

// What a watched run's picture says it is.
inline constexpr const char* WatchMark = "Watching";

struct TSessionParts {
    IFrontEnd* FrontEnd = nullptr;
    IClock* Clock = nullptr;
    const IGlyphSource* Glyphs = nullptr;
    ISettingsStore* Store = nullptr;
    IPadSource* Pads = nullptr;      // may be null: no controllers
    IRunEvents* RunEvents = nullptr; // may be null: nobody listens
    IKeptRuns* KeptRuns = nullptr;   // may be null: no run kept to watch
    // The program's run seeds: TRunSeeds(the seed it was started with: the
    // player's --seed, or the system's fastest clock, so every start
    // differs). A page that starts its session again hands on the last
    // one's (TSession::Seeds), as one program.
    TRunSeeds Seeds{0};
    std::string ExeDir; // the program's folder; empty where there is none
    // A challenge to play first (may be null): see TSession::ChallengePending.
    const TChallenge* Challenge = nullptr;
    // A recorded run played again (a check, a watch): the recorder keeps
    // only what the run came to, not its events again.
    bool PlaysAgain = false;
    // How the game writes numbers: the separators of the player's locale.
    TNumberSeparators Numbers;
    // A run to watch as the window opens (may be null), in the way of
    // OpenedWatchStyle: the program was started to watch it, and ends when
    // watching ends.
    const TReplay* Watch = nullptr;
    // How this session's picture is shown, when it is a watch's.
    TPictureLook Look;
    // The game plays in a web page: the page says beside the picture that a
    // run is watched (the picture's header does not), and the key card
    // speaks of the page's keys (Esc on the title saves, + and - size the
    // picture).
    bool InPage = false;
    // The front end's speaker (may be null: a game nobody hears). The
    // effects are made at start-up only where there is one.
    ISoundOut* Sound = nullptr;
    // Hears every cue as it is raised, whatever the volume (may be null).
    ICueSink* Cues = nullptr;
};

class TSessionWatch;

class TSession {
  public:
    explicit TSession(const TSessionParts& parts);
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // Start-up; false when the game cannot run (said already), which is then
    // left with exit status 1.
    bool Start();

    struct TStep {
        bool Quit = false;       // the game is over: call Finish
        std::int64_t WaitMs = 0; // sleep this long at most, or until an event (-1: until an event)
        bool Ticking = false;    // a stage is being played: waits should end on the millisecond
    };
    // One turn of the loop: controllers, the idle call, the frame.
    TStep Step();

    // A key pressed in the window, auto-repeat included, routed by the key
    // table (session/KeyTable.h): the window's own keys switch or step once
    // while held and never reach the game; the game's go to Key. Returns
    // whether the key was either's (a page then keeps it from the browser).
    // On the title, 1 to 5 watch the run of that ranking entry (when it is
    // kept); while it plays, Esc brings the title back, the window's keys
    // stay the window's, and any other key runs it faster until let go.
    // `place` is where the key is on the keyboard (session/KeyPresets.h; 0
    // where unknown): a key of the chosen preset is the arrow it stands for
    // from here on, unless its own code is one the game or the window takes.
    bool KeyDown(int virtualKey, bool alt, bool repeat, int place = 0);
    // A key let go.
    void KeyUp(int virtualKey);
    // A key of the game (13, 27, 37 to 40); any other code is ignored.
    void Key(int virtualKey);
    // The idle call alone, with what the recorder notes of it: a stage's
    // outcome, a tick's milliseconds. Step calls it; a replay drives it.
    void Idle();
    // A key of the window's own.
    void WindowKey(TWindowKey key);
    // The pause key (P, Pause, the controller's X): a stage stops, or goes on
    // exactly where it stopped. During the start messages the pause is asked
    // for and comes when they end. While a stage is paused the game's keys do
    // nothing. A pause is recorded in the run's replay when it comes.
    void Pause();
    // F1: the key card of the screen shows, or goes again (Esc closes it
    // too, and quits nothing). On a stage the card pauses it first. While it
    // shows the game's keys do nothing.
    void ToggleKeyCard();
    // M: the sound muted, or back at its volume ([Window] Sound, SoundOff);
    // the first M of a silent game takes the volume to 6.
    void ToggleSound();
    // The page's volume control, 0 to 10.
    void SetVolume(std::int32_t volume);
    // Who hears the cues from now on (TSessionParts::Cues).
    void ListenToCues(ICueSink* cues) { parts_.Cues = cues; }
    // The volume heard now, 0 to 10 (0 while muted).
    std::int32_t Volume() const { return sound_.Volume(); }
    bool KeyCardShown() const { return !form_->KeyCard.empty(); }
    // The window lost the keyboard focus: a stage pauses if the player asked
    // for that ([Window] PauseOnFocusLoss), except while the game's own
    // message box or fullscreen switch takes the focus, and for a moment
    // after.
    void FocusLost();
    // F2 on the title: the next key preset, kept in [Window] Keys and shown
    // on the title for KeysNoteMs.
    void NextKeyPreset();
    static constexpr std::int64_t KeysNoteMs = 2000;
    // The player chose the palette of the picture ([Window] Palette) where
    // the front end offers the choice; kept with the settings.
    void SetPalette(std::int32_t palette);
    // The page went out of sight, where its timers stop: a stage always
    // pauses, whatever the setting, and the player's key resumes it.
    void Hidden();
    // The window must be drawn whole at the next step (exposed, restored,
    // its drawing surface lost).
    void RepaintAll();
    // The close box, a signal, the end of the desktop session: the loop ends
    // at the next step.
    void RequestClose() { closing_ = true; }
    bool Closing() const { return closing_; }

    // The save of the way out, at most once whichever way out comes first;
    // false when it failed (said already).
    bool SaveOnce();
    // A save at any moment (a page after every run, since it may be closed
    // at any moment), as often as asked; false when it failed (said already).
    bool SaveNow();
    // The way out: the window hidden, the settings and the ranking saved.
    // Returns the exit status: 0, or 1 when the save failed.
    int Finish();

    // Runs a piece of the game; an error it raises is shown and the game
    // goes on. Returns whether it ran through.
    bool Guarded(const std::function<void()>& work);

    // What the picture says, in words (session/SpokenWords.h): the watched
    // run's while one plays.
    std::string Words() const;

    // The game's state (the title, a stage, ...), for the page's tests.
    TGameState State() const { return form_->GameState; }
    bool OnTitle() const { return form_->GameState == gsTitle && !watch_; }
    // A run is being watched in the window.
    bool Watching() const { return watch_ != nullptr; }
    // Watches `replay` in the game's window, in the way `style` says; while
    // it plays Esc brings the title back (or ends a program started to
    // watch), the window's keys stay the window's, and any other key runs it
    // faster until let go. Nothing of the game changes meanwhile. False, and
    // nothing changes, when the run cannot be watched (said already).
    bool Watch(const TReplay& replay, const TWatchStyle& style);
    // Watches the run of ranking entry `entry` (1 to 5) from the title;
    // false, and nothing changes, when no run of it is kept.
    bool WatchEntry(int entry);
    // The session that plays the run watched (null while none is).
    TSession* Watched();
    // The watched run has come to its last outcome screen (or nothing is
    // watched).
    bool WatchAtEnd() const;
    // The seed of the run that plays or played last (0 before the first).
    std::uint64_t RunSeed() const { return runSeed_; }
    const TRunSeeds& Seeds() const { return seeds_; }
    // A challenge's run is still to be played or plays: the title holds the
    // challenge's mode and start stage, its run takes the challenge's seed
    // and settings, its score is not ranked, and no save writes anything,
    // so the player's settings and ranking stay as they are. Once that run
    // has ended the player's own settings are back and the game goes on as
    // ever.
    bool ChallengePending() const { return challengePending_; }
    // The game's settings and ranking, as read and to be saved: the
    // session's own, whatever a watch or a challenge plays meanwhile.
    const TGameSettings& Settings() const { return settings_; }
    const TScoreRanks& Ranking() const { return settings_.Records.ScoreRanks; }
    // The run that plays or played last, as recorded so far.
    const TRunRecorder& Recorder() const { return recorder_; }

    TForm_Game& Form() { return *form_; }
    // How its picture is shown (a watch's: session/SessionWatch.h).
    const TPictureLook& Look() const { return parts_.Look; }
    // The picture the window shows: the watched run's while one plays.
    const TFrame& Frame() const;
    const TWindowPolicy& Window() const { return policy_; }
    // Where the picture goes in a client area of this size.
    TBox Placement(TSize clientArea) const;

    // How long after the game's own message box or fullscreen switch a lost
    // focus is still theirs: the system tells of it only after they return.
    static constexpr std::int64_t OwnFocusGraceMs = 1000;

  private:
    void EndWatch();
    // Hides the title's note of the key preset once its time is up or the
    // title has gone; returns how long it may still show (-1: not shown).
    std::int64_t KeepKeysNote();
    std::int64_t keysNoteUntil_ = -1;
    // How the last run ended, said before the title's words until the title
    // changes.
    std::string runWords_;
    // The Esc that stopped watching is still held: its auto-repeats must not
    // reach the title, where Esc leaves the game.
    bool escHeldFromWatch_ = false;
    void Paint();
    void Say(const std::string& message);
    // Records a pause that came since `wasPaused` was read.
    void NotePause(bool wasPaused);
    // The cues of what just happened in the game, which stood in `before`
    // (its state, start message and time left) until then.
    struct TCueFacts {
        TGameState State;
        TStartPhase Phase;
        std::int32_t RestTime;
        TMode Mode;
        std::int32_t Stage;
        std::int32_t NameCursor;
        std::string EditName;
    };
    TCueFacts CueFactsNow() const;
    void RaiseCues(const TCueFacts& before);
    void Raise(TSoundCue cue);
    TSize Picture() const;
    TRunStart RunNow() const;
    void Settled(const TRunEnd& run);
    void BeginChallenge(const TChallenge& challenge);
    void EndChallenge();

    TSessionParts parts_;
    TGameSettings settings_; // before the form and the policy, which hold it
    std::unique_ptr<TGlyphCache> glyphs_;
    std::unique_ptr<TFormPainter> painter_;
    TGameRandom random_;
    std::unique_ptr<TForm_Game> form_;
    TWindowPolicy policy_;
    TPadPoller pads_;
    TRunSeeds seeds_;
    std::uint64_t runSeed_ = 0;
    TRunEnd ended_; // the run waiting for its name
    TRunRecorder recorder_;
    TSoundPlayer sound_;
    std::unique_ptr<TSessionWatch> watch_;
    TSize sized_{};
    bool started_ = false;
    bool ownFocus_ = false;           // the game's own box or switch is under way
    std::int64_t ownFocusUntil_ = -1; // and a lost focus is still theirs until then
    bool exposeAll_ = true;
    bool closing_ = false;
    bool saved_ = false;
    bool saveFailed_ = false;
    bool challengePending_ = false;
};

} // namespace mirelvon
