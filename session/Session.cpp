// The program's life, the same for every front end.
#include "session/Session.h"

#include "records/Settings.h"
#include "session/KeyPresets.h"
#include "session/SessionWatch.h"
#include "session/SpokenWords.h"

#include <exception>

namespace mirelvon {

TSession::TSession(const TSessionParts& parts)
    : parts_(parts), glyphs_(std::make_unique<TGlyphCache>(*parts.Glyphs)),
      painter_(std::make_unique<TFormPainter>(*glyphs_)), random_(parts.Seeds.Peek()),
      policy_(settings_.Records.WindowSettings), pads_(parts.Pads), seeds_(parts.Seeds),
      sound_(settings_.Records.WindowSettings, parts.Sound) {
    form_ = std::make_unique<TForm_Game>(*parts_.Clock, random_, *glyphs_, *parts_.Store, settings_,
                                         parts_.ExeDir);
    form_->Numbers = parts_.Numbers;
    if (parts_.PlaysAgain) recorder_.KeepResultOnly();
    // A challenge names the first run's layouts; later runs follow from it.
    if (parts_.Challenge) {
        seeds_ = TRunSeeds(parts_.Challenge->Seed);
        random_.Seed(seeds_.Peek());
    }
}

TSession::~TSession() = default;

bool TSession::Guarded(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        Say(e.what());
    } catch (...) {
        Say("An unknown error occurred.");
    }
    return false;
}

void TSession::Say(const std::string& message) {
    // The box takes the focus: that is no reason to pause.
    ownFocus_ = true;
    parts_.FrontEnd->ShowError(message);
    ownFocus_ = false;
    ownFocusUntil_ = parts_.Clock->NowMs() + OwnFocusGraceMs;
}

TSize TSession::Picture() const {
    return {form_->ClientWidth, form_->ClientHeight};
}

TBox TSession::Placement(TSize clientArea) const {
    return TWindowPolicy::Placement(Picture(), clientArea);
}

bool TSession::Start() {
    IFrontEnd& fe = *parts_.FrontEnd;
    // The settings are read first; a file that could not be read is
    // reported and the game goes on with the defaults.
    std::string notice;
    if (!Guarded([&] { notice = form_->FormCreate(); })) return false;
    started_ = true;
    if (!notice.empty()) Say(notice);
    if (parts_.Challenge) BeginChallenge(*parts_.Challenge);
    policy_ = TWindowPolicy(settings_.Records.WindowSettings);
    painter_->SetPalette(parts_.Look.Palette >= 0 ? parts_.Look.Palette : policy_.Palette());
    painter_->SetHeaderMark(parts_.Look.HeaderMark);

    // Not resizable, placed by the system at its final size; shown once the
    // first frame is drawn.
    if (!Guarded([&] {
            fe.OpenWindow(form_->Caption.empty() ? GameTitle : form_->Caption, Picture());
            const TScreenFacts screen = fe.Screen();
            sized_ = Picture();
            fe.SetWindowScale(sized_, policy_.StartScale(sized_, screen));
        }))
        return false;

    Guarded([&] { form_->FormShow(); });
    if (policy_.FullscreenAtStart()) {
        ownFocus_ = true;
        policy_.SetFullscreen(fe.SetFullscreen(true));
        ownFocus_ = false;
        ownFocusUntil_ = parts_.Clock->NowMs() + OwnFocusGraceMs;
    }
    // A program started to watch a run shows the run from its first frame;
    // one that cannot be watched has said why, and ends.
    if (parts_.Watch && !Watch(*parts_.Watch, OpenedWatchStyle)) closing_ = true;
    if (!watch_) Paint();
    fe.ShowWindow();
    return true;
}

void TSession::Paint() {
    IFrontEnd& fe = *parts_.FrontEnd;
    const bool ok = Guarded([&] {
        // The form's size changes only with ResetFieldSize.
        if (Picture() != sized_) {
            sized_ = Picture();
            if (!policy_.Fullscreen()) fe.SetWindowScale(sized_, policy_.Scale());
            exposeAll_ = true;
        }
        const std::vector<TRect> changed = painter_->Update(*form_);
        if (changed.empty() && !exposeAll_) return;
        const bool all = exposeAll_;
        exposeAll_ = false;
        fe.Present(painter_->Frame(), changed, all);
    });
    if (!ok) {
        painter_->Invalidate(); // everything again next time
        exposeAll_ = true;
    }
}

TSession::TStep TSession::Step() {
    TStep step;
    const std::int64_t now = parts_.Clock->NowMs();
    KeepKeysNote();
    if (watch_ && !closing_) {
        // A controller's Esc (B or Back) brings the title back too.
        for (const int key : pads_.Poll(now))
            if (key == vkEscape) EndWatch();
    }
    if (watch_ && !closing_) {
        TSessionWatch::TTurn turn;
        turn.Done = true;
        Guarded([&] { turn = watch_->Step(); });
        if (!turn.Done) {
            step.WaitMs = pads_.Wait(turn.WaitMs, parts_.Clock->NowMs());
            step.Ticking = turn.Ticking;
            return step;
        }
        EndWatch();
    }
    for (const int key : pads_.Poll(now)) {
        if (closing_) break;
        KeyDown(key, false, false);
    }
    if (!closing_) Idle();
    if (closing_) {
        step.Quit = true;
        return step;
    }
    const std::int64_t noteLeft = KeepKeysNote();
    Paint();
    std::int64_t wait = -1;
    Guarded([&] { wait = form_->IdleWaitMs(); });
    if (noteLeft >= 0 && (wait < 0 || noteLeft < wait)) wait = noteLeft;
    step.WaitMs = pads_.Wait(wait, parts_.Clock->NowMs());
    step.Ticking = form_->GameState == gsPlaying && !form_->Paused;
    return step;
}

void TSession::Idle() {
    const TCueFacts heard = CueFactsNow();
    const TGameState before = form_->GameState;
    const std::int64_t ticks = form_->RunTicks;
    const bool wasPaused = form_->Paused;
    Guarded([&] {
        bool done = false;
        form_->AppIdle(done);
    });
    if (form_->CloseRequested) closing_ = true;
    NotePause(wasPaused); // one asked for during the start messages
    RaiseCues(heard);
    if (!recorder_.Recording() || form_->RunTicks == ticks) return;
    // Only with Interval <= 0 does a tick take off what the clock says.
    if (form_->Rules.Interval <= 0) recorder_.Elapsed(form_->RunTicks, form_->TickElapsed);
    const TGameState after = form_->GameState;
    if (before == gsPlaying && after != gsPlaying)
        recorder_.Checkpoint(form_->RunTicks, after, form_->Score, form_->Canvas);
}

TRunStart TSession::RunNow() const {
    return {form_->Mode, form_->RunStartStage, runSeed_};
}

void TSession::BeginChallenge(const TChallenge& c) {
    // The run plays under the challenge's rules; the player's stay theirs.
    form_->Rules = {c.LastStage, c.GameTime, c.Interval};
    form_->Mode = c.Mode;
    form_->Stage = c.StartStage;
    form_->Ranked = false;
    challengePending_ = true;
}

void TSession::EndChallenge() {
    challengePending_ = false;
    form_->Rules = settings_.Rules;
    form_->Ranked = true;
    if (form_->Stage > form_->Rules.LastStage) {
        form_->Stage = form_->Rules.LastStage;
        Guarded([&] { form_->ShowStage(); });
    }
}

void TSession::Key(int virtualKey) {
    if (closing_ || !KeyUseFor(virtualKey, false).Game) return;
    // Neither a paused stage nor the key card takes the game's keys, and
    // what nothing took is no part of the run.
    if (form_->Paused || KeyCardShown()) return;
    const TGameState before = form_->GameState;
    // The challenge's mode and start stage stand: the title's arrows wait
    // until its run is over.
    if (challengePending_ && before == gsTitle && virtualKey != vkReturn && virtualKey != vkEscape)
        return;
    IRunEvents* events = parts_.RunEvents;
    if (before == gsTitle && virtualKey == vkReturn) {
        // Return on the title starts a run: its layouts come from its own seed.
        runSeed_ = seeds_.Next();
        random_.Seed(runSeed_);
        const TRunStart start{form_->Mode, form_->Stage, runSeed_};
        recorder_.Begin(start, form_->Rules);
        if (events) events->RunBegins(start);
    } else {
        // Every key of a run, on the stage, its start messages or its
        // outcome screens alike, with the ticks before it.
        recorder_.Key(form_->RunTicks, virtualKey);
    }
    // The score is gone once the title shows again.
    TRunEnd run{RunNow(), form_->Score, form_->RunLastStage, 5};
    const TCueFacts heard = CueFactsNow();
    if (!Guarded([&] { form_->FormKeyDown(virtualKey); })) exposeAll_ = true;
    if (form_->CloseRequested) closing_ = true;
    RaiseCues(heard);

    const TGameState after = form_->GameState;
    const bool leftTheRun = (before == gsFailed && virtualKey == vkEscape) ||
                            (before == gsAllCleared && virtualKey == vkReturn);
    if (before == gsTitle) runWords_.clear();
    if (leftTheRun && (after == gsTitle || after == gsNameEntry)) {
        run.RankIndex = form_->RankIndex;
        runWords_ = RunEndWords(
            run.Score, after == gsNameEntry ? run.RankIndex : static_cast<std::int32_t>(RankCount),
            form_->Ranked, form_->Numbers);
        ended_ = run;
        recorder_.End(before == gsFailed ? TRunEnding::GaveUp : TRunEnding::AllCleared, run);
        if (events) events->RunEnds(run);
        if (after == gsTitle) Settled(run);
        if (challengePending_) EndChallenge();
    } else if (before == gsNameEntry && after == gsTitle) {
        runWords_ = "Place " + std::to_string(ended_.RankIndex + 1) + " in the ranking is yours.";
        if (ended_.RankIndex < static_cast<std::int32_t>(RankCount))
            recorder_.Name(
                settings_.Records.ScoreRanks[static_cast<std::size_t>(ended_.RankIndex)].Name);
        Settled(ended_);
    }
}

TSession::TCueFacts TSession::CueFactsNow() const {
    const TForm_Game& f = *form_;
    return {f.GameState, f.StartPhase, f.RestTime, f.Mode, f.Stage, f.NameCursor, f.EditName};
}

void TSession::RaiseCues(const TCueFacts& before) {
    const TForm_Game& f = *form_;
    // A stopped stage, or one about to stop, is silent, and so is all
    // under the key card: its "Go!" passes unheard.
    if (f.Paused || f.PauseAsked || KeyCardShown()) return;
    const TGameState now = f.GameState;
    if (before.State == gsPlaying && now == gsFailed) {
        // A wall is hit before the tick's time is taken off: a failure
        // with time left is a wall (or the field's edge).
        Raise(f.RestTime <= 0 ? TSoundCue::TimeOut : TSoundCue::Wall);
    } else if (before.State == gsPlaying && (now == gsCleared || now == gsAllCleared)) {
        Raise(TSoundCue::Goal);
    } else if (now == gsPlaying && before.State == gsPlaying) {
        if (before.Phase == TStartPhase::Ready && f.StartPhase == TStartPhase::Go)
            Raise(TSoundCue::Go);
        // The readout passing 5.0, 4.0, ... 1.0 seconds left; at 0 the
        // time is out.
        for (std::int32_t second = 1; second <= 5; ++second)
            if (before.RestTime > second * 1000 && f.RestTime <= second * 1000 && f.RestTime > 0) {
                Raise(TSoundCue::Second);
                break;
            }
    } else if (now == gsNameEntry && before.State != gsNameEntry) {
        Raise(TSoundCue::Ranked);
    } else if (now == before.State && now == gsTitle &&
               (f.Mode != before.Mode || f.Stage != before.Stage)) {
        Raise(TSoundCue::Move);
    } else if (now == before.State && now == gsNameEntry &&
               (f.NameCursor != before.NameCursor || f.EditName != before.EditName)) {
        Raise(TSoundCue::Move);
    }
}

void TSession::Raise(TSoundCue cue) {
    const TCue heard{cue, form_->RunTicks};
    if (parts_.Cues) parts_.Cues->Cue(heard);
    sound_.Cue(heard);
}

void TSession::ToggleSound() {
    if (!closing_) sound_.ToggleMute();
}

void TSession::SetVolume(std::int32_t volume) {
    if (!closing_) sound_.SetVolume(volume);
}

void TSession::Settled(const TRunEnd& run) {
    IRunEvents* events = parts_.RunEvents;
    if (!events) return;
    events->RunSettled(run);
    events->RunRecorded(run, recorder_.Bytes(), settings_.Records.ScoreRanks);
}

bool TSession::WatchEntry(int entry) {
    if (!OnTitle() || closing_ || !parts_.KeptRuns || entry < 1 ||
        entry > static_cast<int>(RankCount))
        return false;
    const TScoreRank& rank = settings_.Records.ScoreRanks[static_cast<std::size_t>(entry - 1)];
    // An entry without a name is one of the table's first blanks: a ranked
    // run always leaves its name.
    if (rank.Name.empty()) return false;
    bool started = false;
    Guarded([&] {
        const std::vector<TShelvedRun> runs =
            parts_.KeptRuns->KeptRuns(settings_.Records.ScoreRanks);
        const std::size_t found = RunOfEntry(runs, rank);
        std::vector<std::uint8_t> bytes;
        if (found == runs.size() || !parts_.KeptRuns->ReadKeptRun(runs[found].File, bytes)) return;
        const TReplayReading reading = ReadReplay(bytes);
        if (!reading.Ok) return;
        started = Watch(reading.Replay, TitleWatchStyle);
    });
    return started;
}

bool TSession::Watch(const TReplay& replay, const TWatchStyle& style) {
    if (closing_ || watch_) return false;
    bool started = false;
    Guarded([&] {
        // The run in the player's own picture: the palette, and the window
        // (its scale, fullscreen) stays the player's.
        const TPictureLook look{policy_.Palette(), parts_.InPage ? "" : WatchMark};
        watch_ = std::make_unique<TSessionWatch>(parts_, replay, style, sound_, look);
        started = watch_->Start();
        if (!started) watch_.reset();
    });
    return started;
}

std::string TSession::Words() const {
    if (watch_) return watch_->Session().Words();
    return SpokenWords(*form_, runWords_, settings_.Records.WindowSettings.Keys);
}

TSession* TSession::Watched() {
    return watch_ ? &watch_->Session() : nullptr;
}

bool TSession::WatchAtEnd() const {
    return !watch_ || watch_->AtEnd();
}

void TSession::RepaintAll() {
    exposeAll_ = true;
    if (watch_) watch_->RepaintAll();
}

const TFrame& TSession::Frame() const {
    return watch_ ? watch_->Frame() : painter_->Frame();
}

void TSession::EndWatch() {
    watch_.reset();
    exposeAll_ = true;
    // A program started to watch a run ends with it.
    if (parts_.Watch) closing_ = true;
}

void TSession::KeyUp(int virtualKey) {
    if (virtualKey == vkEscape) escHeldFromWatch_ = false;
    if (watch_) watch_->KeyUp();
}

bool TSession::KeyDown(int virtualKey, bool alt, bool repeat, int place) {
    // A preset's key never takes a key of the game's or the window's: where a
    // layout prints P or 1 on W's place, that key stays P or 1.
    const TKeyUse own = KeyUseFor(virtualKey, alt);
    if (!own.Taken() && own.RankingEntry == 0) {
        const int arrow = PresetArrow(settings_.Records.WindowSettings.Keys, place);
        if (arrow != 0) virtualKey = arrow;
    }
    const TKeyUse use = KeyUseFor(virtualKey, alt);
    if (watch_) {
        if (closing_) return use.Taken();
        if (virtualKey == vkEscape) {
            EndWatch();
            escHeldFromWatch_ = true;
        } else if (use.Session == TSessionKey::Mute) {
            if (!repeat) ToggleSound();
        } else if (use.Window != TWindowKey::NotTheWindows) {
            if (!(repeat && use.OnceWhileHeld)) WindowKey(use.Window);
            watch_->RepaintAll();
        } else if (!repeat) {
            watch_->KeyDown();
        }
        return true;
    }
    if (virtualKey == vkEscape && repeat && escHeldFromWatch_) return true;
    escHeldFromWatch_ = false;
    const bool once = !(repeat && use.OnceWhileHeld);
    if (use.RankingEntry > 0) {
        if (!OnTitle() || KeyCardShown()) return false;
        if (!repeat) WatchEntry(use.RankingEntry);
        return true;
    }
    if (KeyCardShown() && use.Game) {
        // Esc closes the card and quits nothing.
        if (virtualKey == vkEscape && !repeat) ToggleKeyCard();
    } else if (use.Game)
        Key(virtualKey);
    else if (use.Session == TSessionKey::Pause) {
        if (once && !KeyCardShown()) Pause();
    } else if (use.Session == TSessionKey::KeyCard) {
        if (once) ToggleKeyCard();
    } else if (use.Session == TSessionKey::KeyPreset) {
        if (once) NextKeyPreset();
    } else if (use.Session == TSessionKey::Mute) {
        if (once) ToggleSound();
    } else if (use.Window != TWindowKey::NotTheWindows && !(repeat && use.OnceWhileHeld))
        WindowKey(use.Window);
    return use.Taken();
}

void TSession::NotePause(bool wasPaused) {
    if (wasPaused || !form_->Paused) return;
    if (recorder_.Recording()) recorder_.Pause(form_->RunTicks);
}

void TSession::Pause() {
    if (closing_) return;
    const bool wasPaused = form_->Paused;
    Guarded([&] { form_->TogglePause(); });
    NotePause(wasPaused);
}

void TSession::ToggleKeyCard() {
    if (closing_) return;
    if (KeyCardShown()) {
        form_->KeyCard.clear();
        return;
    }
    const bool wasPaused = form_->Paused;
    Guarded([&] { form_->PauseStage(); });
    NotePause(wasPaused);
    form_->KeyCard =
        KeyCardLines(form_->GameState, {parts_.Pads != nullptr, parts_.KeptRuns != nullptr,
                                        settings_.Records.WindowSettings.Keys, parts_.InPage});
}

void TSession::NextKeyPreset() {
    if (closing_ || !OnTitle()) return;
    TKeyPreset& keys = settings_.Records.WindowSettings.Keys;
    keys = mirelvon::NextKeyPreset(keys);
    Guarded([&] { form_->ShowKeysNote(KeyPresetNote(keys)); });
    keysNoteUntil_ = parts_.Clock->NowMs() + KeysNoteMs;
    // An open card tells the new preset at once.
    if (KeyCardShown()) {
        ToggleKeyCard();
        ToggleKeyCard();
    }
}

std::int64_t TSession::KeepKeysNote() {
    if (keysNoteUntil_ < 0) return -1;
    const std::int64_t left = keysNoteUntil_ - parts_.Clock->NowMs();
    if (left > 0 && OnTitle()) return left;
    keysNoteUntil_ = -1;
    Guarded([&] { form_->ShowKeysNote(""); });
    return -1;
}

void TSession::FocusLost() {
    if (ownFocus_ || parts_.Clock->NowMs() < ownFocusUntil_) return;
    if (policy_.PauseOnFocusLoss()) Hidden();
}

void TSession::SetPalette(std::int32_t palette) {
    policy_.SetPalette(palette == PaletteColourBlind ? PaletteColourBlind : PaletteGame);
    painter_->SetPalette(policy_.Palette());
    if (watch_) watch_->Session().SetPalette(palette);
}

void TSession::Hidden() {
    if (closing_) return;
    const bool wasPaused = form_->Paused;
    Guarded([&] { form_->PauseStage(); });
    NotePause(wasPaused);
}

void TSession::WindowKey(TWindowKey key) {
    IFrontEnd& fe = *parts_.FrontEnd;
    Guarded([&] {
        switch (key) {
        case TWindowKey::Fullscreen: {
            const bool wanted = !policy_.Fullscreen();
            // The switch may take the focus away for a moment: no pause.
            ownFocus_ = true;
            const bool switched = fe.SetFullscreen(wanted);
            ownFocus_ = false;
            ownFocusUntil_ = parts_.Clock->NowMs() + OwnFocusGraceMs;
            if (!switched) return;
            policy_.SetFullscreen(wanted);
            // Without a window manager nobody gives the window its size back.
            if (!wanted) fe.SetWindowScale(sized_, policy_.Scale());
            break;
        }
        case TWindowKey::Larger:
        case TWindowKey::Smaller: {
            const std::int32_t next =
                policy_.StepScale(key == TWindowKey::Larger ? 1 : -1, sized_, fe.Screen());
            if (next > 0) fe.SetWindowScale(sized_, next);
            break;
        }
        case TWindowKey::NotTheWindows:
            return;
        }
        exposeAll_ = true;
    });
}

bool TSession::SaveOnce() {
    if (!started_) return true;         // nothing was read, so nothing is written
    if (challengePending_) return true; // a challenge writes no setting
    if (saved_) return !saveFailed_;
    saved_ = true;
    // Failed until it runs through: a way out that asks while its error is
    // still shown (a signal under the box) learns the truth.
    saveFailed_ = true;
    saveFailed_ = !Guarded([&] { form_->FormDestroy(); });
    return !saveFailed_;
}

bool TSession::SaveNow() {
    if (!started_) return true;         // nothing was read, so nothing is written
    if (challengePending_) return true; // a challenge writes no setting
    return Guarded([&] { SaveSettings(*parts_.Store, settings_); });
}

int TSession::Finish() {
    closing_ = true;
    watch_.reset();
    Guarded([&] { parts_.FrontEnd->HideWindow(); });
    return SaveOnce() ? 0 : 1;
}

} // namespace mirelvon
