// Pausing a stage, the key card and the focus rule, through the session on
// the front end without a window: a pause takes no time off the stage and
// changes nothing of the run, whatever Interval says; the start messages
// run to their end first; only the pause key goes on; and a replay with
// pauses verifies.
#include "SessionFixture.h"
#include "TestSupport.h"
#include "platform/headless/Headless.h"
#include "records/Variables.h"
#include "records/WindowSettings.h"
#include "session/ReplayFormat.h"
#include "session/ReplayWatch.h"
#include "session/RunVerdict.h"
#include "session/Session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace mirelvon::test {
namespace {

using headless::THeadlessGame;
using Bytes = std::vector<std::uint8_t>;

// Seed 38's first Normal stage lies open straight ahead of the dot.
constexpr std::uint64_t OpenSeed = 38;
// The clock's step: no divisor of a tick, so a pause falls inside one.
constexpr std::int64_t StepMs = 7;

using Kept = KeptReplays;

class Pause : public ::testing::Test {
  protected:
    THeadlessGame& Make(const std::string& settings = {}, IPadSource* pads = nullptr) {
        game = std::make_unique<THeadlessGame>(headless::THeadlessOptions{OpenSeed, pads, &kept});
        game->Store.Text = settings;
        EXPECT_TRUE(game->Start());
        return *game;
    }
    // One turn of the loop StepMs later.
    void Step() {
        game->Clock.Now += StepMs;
        game->Session().Step();
    }
    // Steps through the start messages.
    void PastStart() {
        TForm_Game& f = game->Session().Form();
        while (f.GameState == gsPlaying && f.StartPhase != TStartPhase::None)
            Step();
    }
    // Plays `ticks` ticks in steps of StepMs. When the run reaches `at`
    // ticks the clock moves on 3 ms, into the next tick, and with `pauseMs`
    // the stage is paused there for that long. Returns RestTime after each
    // tick.
    std::vector<std::int32_t> Play(std::int64_t ticks, std::int64_t at = -1,
                                   std::int64_t pauseMs = 0) {
        TForm_Game& f = game->Session().Form();
        std::vector<std::int32_t> rest;
        bool done = at < 0;
        while (f.GameState == gsPlaying && f.RunTicks < ticks) {
            if (!done && f.RunTicks == at && f.StartPhase == TStartPhase::None) {
                done = true;
                game->Clock.Now += 3;
                if (pauseMs > 0) {
                    game->Press(vkP);
                    EXPECT_TRUE(f.Paused);
                    const std::int64_t then = f.RunTicks;
                    for (std::int64_t ms = 0; ms < pauseMs; ms += StepMs)
                        Step();
                    EXPECT_EQ(f.RunTicks, then) << "a tick ran while paused";
                    game->Press(vkP);
                    EXPECT_FALSE(f.Paused);
                }
            }
            const std::int64_t before = f.RunTicks;
            Step();
            if (f.RunTicks != before) rest.push_back(f.RestTime);
        }
        EXPECT_TRUE(done) << "the run never reached tick " << at;
        return rest;
    }
    Kept kept;
    std::unique_ptr<THeadlessGame> game;
};

TEST_F(Pause, APauseTakesNoTimeOffTheStageWhateverTheInterval) {
    for (const std::int32_t interval : {50, 1, 0, -20}) {
        SCOPED_TRACE("Interval " + std::to_string(interval));
        std::vector<std::int32_t> rest[2];
        TPoint at[2];
        for (int paused = 0; paused < 2; ++paused) {
            Make();
            game->Session().Form().Rules.Interval = interval;
            game->Press(vkReturn);
            rest[paused] = Play(30, 12, paused ? 10'000 : 0);
            at[paused] = game->Session().Form().CurPos;
        }
        ASSERT_EQ(rest[0].size(), 30u);
        EXPECT_EQ(rest[1], rest[0]);
        EXPECT_EQ(at[1], at[0]);
    }
}

TEST_F(Pause, APauseAskedForDuringTheStartMessagesComesBeforeTheFirstTick) {
    const struct {
        const char* What;
        std::vector<int> Keys; // pressed during "Ready"
        bool Paused, Card;
    } cases[] = {
        {"P", {vkP}, true, false},
        {"the Pause key", {vkPause}, true, false},
        {"P twice takes it back", {vkP, vkP}, false, false},
        {"F1 pauses and shows the card", {vkF1}, true, true},
        {"an arrow still speeds the dot up", {vkRight}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        THeadlessGame& g = Make();
        TForm_Game& f = g.Session().Form();
        g.Press(vkReturn);
        for (const int key : c.Keys)
            g.Press(key);
        EXPECT_FALSE(f.Paused);
        // "Go!" still comes, on the clock.
        while (f.StartPhase == TStartPhase::Ready)
            Step();
        EXPECT_EQ(f.Lbl_Message.Caption, "\r\nGo!");
        PastStart();
        EXPECT_EQ(f.Paused, c.Paused);
        EXPECT_EQ(g.Session().KeyCardShown(), c.Card);
        for (int i = 0; i < 100; ++i)
            Step();
        if (c.Paused)
            EXPECT_EQ(f.RunTicks, 0);
        else
            EXPECT_GE(f.RunTicks, 12);
        EXPECT_EQ(f.RestTime, f.Rules.GameTime * 1000 - f.RunTicks * f.Rules.Interval);
    }
}

TEST_F(Pause, OnlyThePauseKeyGoesOnAndAHeldOneActsOnce) {
    THeadlessGame& g = Make();
    TSession& s = g.Session();
    TForm_Game& f = s.Form();
    g.Press(vkReturn);
    PastStart();
    Step();
    const std::size_t events = s.Recorder().Replay().Events.size();
    EXPECT_TRUE(s.KeyDown(vkP, false, false));
    ASSERT_TRUE(f.Paused);
    // Auto-repeat of the held key toggles nothing.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(s.KeyDown(vkP, false, true));
    EXPECT_TRUE(f.Paused);
    // The game's keys do nothing and are no part of the run.
    for (const int key : {vkLeft, vkUp, vkRight, vkDown, vkReturn, vkEscape})
        s.KeyDown(key, false, false);
    EXPECT_EQ(f.Speed, (TPoint{1, 0}));
    EXPECT_EQ(s.State(), gsPlaying);
    EXPECT_FALSE(s.Closing());
    // The window's keys still work.
    g.FrontEnd.Log.clear();
    s.KeyDown(vkOemPlus, false, false);
    EXPECT_EQ(g.FrontEnd.Log, (std::vector<std::string>{"scale 2"}));
    // Nothing to wait for but a key.
    EXPECT_FALSE(s.Step().Ticking);
    EXPECT_EQ(s.Step().WaitMs, -1);
    // The pause itself is in the run, and nothing else.
    const std::vector<TReplayEvent>& e = s.Recorder().Replay().Events;
    ASSERT_EQ(e.size(), events + 1);
    EXPECT_EQ(e.back().Kind, TReplayEventKind::Pause);
    EXPECT_EQ(e.back().Tick, f.RunTicks);
    // The Pause key resumes as P does; a held one again acts once.
    EXPECT_TRUE(s.KeyDown(vkPause, false, false));
    EXPECT_TRUE(s.KeyDown(vkPause, false, true));
    EXPECT_FALSE(f.Paused);
    s.KeyDown(vkDown, false, false);
    EXPECT_EQ(f.Speed, (TPoint{1, 1}));
}

TEST_F(Pause, PIsNothingOffTheStage) {
    THeadlessGame& g = Make();
    TForm_Game& f = g.Session().Form();
    g.Press(vkP);
    EXPECT_FALSE(f.Paused);
    EXPECT_EQ(f.GameState, gsTitle);
    g.Press(vkReturn);
    g.Press(vkUp); // straight into the top wall
    g.AdvanceWhile(gsPlaying);
    ASSERT_EQ(f.GameState, gsFailed);
    g.Press(vkP);
    g.Session().Hidden();
    EXPECT_FALSE(f.Paused);
    g.Press(vkReturn); // the retry still comes
    EXPECT_EQ(f.GameState, gsPlaying);
}

TEST_F(Pause, ALostFocusPausesOnlyWhenThePlayerAskedAndNotForTheGamesOwnWindows) {
    const struct {
        const char* What;
        const char* Settings;
        std::int64_t AfterSwitchMs; // -1: no fullscreen switch
        bool Paused;
    } cases[] = {
        {"by default the stage goes on", "", -1, false},
        {"PauseOnFocusLoss=0", "[Window]\r\nPauseOnFocusLoss=0\r\n", -1, false},
        {"PauseOnFocusLoss=1", "[Window]\r\nPauseOnFocusLoss=1\r\n", -1, true},
        {"right after the game's fullscreen switch", "[Window]\r\nPauseOnFocusLoss=1\r\n", 0,
         false},
        {"the switch's moment over", "[Window]\r\nPauseOnFocusLoss=1\r\n",
         TSession::OwnFocusGraceMs, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        THeadlessGame& g = Make(c.Settings);
        TForm_Game& f = g.Session().Form();
        g.Press(vkReturn);
        PastStart();
        Step();
        if (c.AfterSwitchMs >= 0) {
            g.Press(vkF11);
            g.Clock.Now += c.AfterSwitchMs;
        }
        g.Session().FocusLost();
        EXPECT_EQ(f.Paused, c.Paused);
        // A hidden page always pauses.
        g.Session().Hidden();
        EXPECT_TRUE(f.Paused);
        // Only the key resumes.
        for (int i = 0; i < 20; ++i)
            Step();
        EXPECT_TRUE(f.Paused);
    }
}

TEST_F(Pause, TheGamesOwnMessageBoxIsNoLostFocus) {
    THeadlessGame& g = Make("[Window]\r\nPauseOnFocusLoss=1\r\n");
    TForm_Game& f = g.Session().Form();
    g.Press(vkReturn);
    PastStart();
    // A save that fails is told in the game's own box.
    g.Store.SaveError = "The settings file could not be written.";
    EXPECT_FALSE(g.Session().SaveNow());
    ASSERT_EQ(g.FrontEnd.Log.back().rfind("error:", 0), 0u);
    g.Session().FocusLost();
    EXPECT_FALSE(f.Paused);
    g.Clock.Now += TSession::OwnFocusGraceMs;
    g.Session().FocusLost();
    EXPECT_TRUE(f.Paused);
}

TEST_F(Pause, AReplayWithPausesVerifiesAndClaimsWhatTheSameRunWithout) {
    for (const bool pauses : {false, true}) {
        SCOPED_TRACE(pauses ? "with pauses" : "without");
        THeadlessGame& g = Make();
        TForm_Game& f = g.Session().Form();
        f.Rules.LastStage = 1;
        g.Press(vkReturn);
        if (pauses) g.Press(vkP); // during "Ready"
        PastStart();
        if (pauses) {
            for (int i = 0; i < 500; ++i)
                Step();
            g.Press(vkP);
        }
        for (int i = 0; i < 5; ++i)
            g.Press(vkRight);
        Play(40, 20, pauses ? 3'000 : 0);
        if (pauses) {
            g.Session().Hidden();
            g.Clock.Now += 60'000;
            g.Session().Step();
            g.Press(vkPause);
        }
        g.AdvanceWhile(gsPlaying);
        ASSERT_EQ(f.GameState, gsAllCleared);
        g.Press(vkReturn);
        g.Press(vkReturn); // the name
        ASSERT_EQ(kept.Replays.size(), pauses ? 2u : 1u);
    }
    const TReplayReading with = ReadReplay(kept.Replays[1]);
    const TReplayReading without = ReadReplay(kept.Replays[0]);
    ASSERT_TRUE(with.Ok && without.Ok);
    EXPECT_EQ(with.Replay.Claim, without.Replay.Claim);
    std::vector<std::int64_t> pausedAt;
    std::vector<TReplayEvent> rest;
    for (const TReplayEvent& e : with.Replay.Events)
        if (e.Kind == TReplayEventKind::Pause)
            pausedAt.push_back(e.Tick);
        else
            rest.push_back(e);
    // Before the first tick, inside tick 20, and the hidden page.
    ASSERT_EQ(pausedAt.size(), 3u);
    EXPECT_EQ(pausedAt[0], 0);
    EXPECT_EQ(pausedAt[1], 20);
    EXPECT_EQ(rest, without.Replay.Events);
    const TReplayVerdict v = VerifyReplay(kept.Replays[1]);
    EXPECT_EQ(v.Status, ReplayAgrees) << v.Text;
    EXPECT_EQ(v.Checkpoints, 1u);

    // Watched, each pause shows under its cover for a moment and the run
    // ends on the outcome screen the player saw.
    headless::TSteppedClock real;
    headless::TFixedGlyphs glyphs;
    headless::THeadlessFrontEnd frontEnd;
    TReplayWatch watch(frontEnd, real, glyphs, with.Replay);
    ASSERT_TRUE(watch.Start());
    std::int64_t pausedMs = 0;
    for (int turn = 0; turn < 100'000 && !watch.AtEnd(); ++turn) {
        const TSession::TStep step = watch.Step();
        ASSERT_FALSE(step.Quit);
        const std::int64_t wait = std::max<std::int64_t>(step.WaitMs, 0) / 2 + 3;
        if (watch.Session().Form().Paused) pausedMs += wait;
        real.Now += wait;
    }
    EXPECT_TRUE(watch.AtEnd());
    EXPECT_FALSE(watch.Run().Driver().Astray()) << watch.Run().Driver().Differs();
    EXPECT_EQ(watch.Session().State(), gsAllCleared);
    EXPECT_EQ(watch.Session().Form().Score, with.Replay.Claim.Score);
    EXPECT_GE(pausedMs, 3 * WatchHoldMs - 20); // measured in the loop's steps
    EXPECT_LT(pausedMs, 3 * WatchHoldMs + 1000);
}

TEST_F(Pause, TheKeyCardComesAndGoesAndLeavesTheScreenAsItWas) {
    THeadlessGame& g = Make();
    TSession& s = g.Session();
    Step();
    const TFrame title = s.Frame();
    for (const int closer : {vkF1, vkEscape}) {
        SCOPED_TRACE(closer == vkF1 ? "F1 closes" : "Esc closes");
        EXPECT_TRUE(s.KeyDown(vkF1, false, false));
        EXPECT_TRUE(s.KeyDown(vkF1, false, true)); // held: once
        ASSERT_TRUE(s.KeyCardShown());
        Step();
        EXPECT_NE(s.Frame().Pixels, title.Pixels);
        // The title's keys do nothing under the card.
        s.KeyDown(vkDown, false, false);
        s.KeyDown(vkReturn, false, false);
        EXPECT_EQ(s.Form().Mode, mdNormal);
        EXPECT_EQ(s.State(), gsTitle);
        s.KeyDown(closer, false, false);
        EXPECT_FALSE(s.KeyCardShown());
        EXPECT_FALSE(s.Closing());
        Step();
        EXPECT_EQ(s.Frame().Pixels, title.Pixels);
    }
}

TEST_F(Pause, TheKeyCardListsTheKeysOfItsScreen) {
    const auto has = [](const std::vector<std::string>& lines, const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    const TKeyCardFacts pads{true, true}, none{false, false};
    const struct {
        TGameState Screen;
        std::vector<std::string> Has, HasNot;
    } cases[] = {
        {gsTitle,
         {"Start\tReturn", "Close\tEsc", "P, Pause", "F11", "Watch a ranked run\t1 to 5"},
         {"Retry", "Push the dot"}},
        {gsPlaying,
         {"Push the dot that way\t", "the opposite arrow brakes", "P, Pause"},
         {"Start\tReturn", "Close\tEsc", "1 to 5"}},
        {gsFailed, {"Retry\tReturn", "Give up\tEsc"}, {"Next stage"}},
        {gsCleared, {"Next stage\tReturn"}, {"Give up"}},
        {gsNameEntry, {"Letter", "Done\tReturn"}, {"Give up"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Screen);
        const std::vector<std::string> lines = KeyCardLines(c.Screen, pads);
        for (const std::string& part : c.Has)
            EXPECT_TRUE(has(lines, part)) << part;
        for (const std::string& part : c.HasNot)
            EXPECT_FALSE(has(lines, part)) << part;
        EXPECT_TRUE(has(lines, "X: pause"));
        EXPECT_FALSE(has(KeyCardLines(c.Screen, none), "Controller"));
        EXPECT_FALSE(has(KeyCardLines(c.Screen, none), "1 to 5")); // no runs kept to watch
        EXPECT_TRUE(has(lines, "Window larger, smaller"));
    }
    // The page's card speaks of the page: Esc on its title saves, and the
    // keys size the picture, not a window.
    TKeyCardFacts inPage;
    inPage.KeptRuns = true;
    inPage.InPage = true;
    const std::vector<std::string> page = KeyCardLines(gsTitle, inPage);
    EXPECT_TRUE(has(page, "Save\tEsc"));
    EXPECT_TRUE(has(page, "Picture larger, smaller"));
    EXPECT_FALSE(has(page, "Close"));
    EXPECT_FALSE(has(page, "Window"));
}

TEST_F(Pause, F1OnAStagePausesItAndClosingTheCardLeavesItPaused) {
    THeadlessGame& g = Make();
    TSession& s = g.Session();
    TForm_Game& f = s.Form();
    g.Press(vkReturn);
    PastStart();
    Play(10);
    g.Press(vkF1);
    EXPECT_TRUE(f.Paused);
    EXPECT_TRUE(s.KeyCardShown());
    g.Press(vkP); // under the card P does nothing
    EXPECT_TRUE(f.Paused);
    g.Press(vkEscape);
    EXPECT_FALSE(s.KeyCardShown());
    EXPECT_EQ(s.State(), gsPlaying);
    EXPECT_TRUE(f.Paused);
    g.Press(vkP);
    EXPECT_FALSE(f.Paused);
}

TEST_F(Pause, TheControllersXIsThePauseKey) {
    class OnePad final : public IPadSource {
      public:
        bool Attached() const override { return true; }
        std::vector<TPadReading> Read(bool) override { return {{1, State}}; }
        TPadState State;
    } pad;
    THeadlessGame& g = Make({}, &pad);
    TForm_Game& f = g.Session().Form();
    g.Press(vkReturn);
    PastStart();
    pad.State.X = true;
    for (int i = 0; i < 100; ++i) // held: once
        Step();
    EXPECT_TRUE(f.Paused);
    pad.State.X = false;
    Step();
    Step();
    Step();
    pad.State.X = true;
    Step();
    Step();
    Step();
    EXPECT_FALSE(f.Paused);
}

} // namespace
} // namespace mirelvon::test
