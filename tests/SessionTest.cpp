// The session every front end drives, on the front end without a window
// (platform/headless): the order of start-up, the save made once on every way
// out and the save made at any moment, errors through the sink, the key
// table, the window's own keys under the window policy, controllers read on
// their schedule, the events of a run and the seed each run gets.
#include "session/Session.h"
#include "SessionFixture.h"
#include "TestSupport.h"
#include "platform/headless/Headless.h"
#include "records/Variables.h"
#include "records/WindowSettings.h"
#include "session/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace mirelvon::test {
namespace {

using headless::THeadlessGame;
using headless::THeadlessOptions;

class FakePads final : public IPadSource {
  public:
    bool Attached() const override { return !Pads.empty(); }
    std::vector<TPadReading> Read(bool lookForNew) override {
        ++Reads;
        if (lookForNew) ++Looks;
        return Pads;
    }
    std::vector<TPadReading> Pads;
    int Reads = 0, Looks = 0;
};

// Writes down the run events as they come.
class RunLog final : public IRunEvents {
  public:
    void RunBegins(const TRunStart& r) override {
        Log.push_back("begins " + std::to_string(r.Mode) + " " + std::to_string(r.StartStage) +
                      " " + std::to_string(r.Seed));
    }
    void RunEnds(const TRunEnd& r) override {
        Log.push_back("ends " + std::to_string(r.Start.StartStage) + "-" +
                      std::to_string(r.LastStage) + " " + std::to_string(r.Start.Seed) + " place " +
                      std::to_string(r.RankIndex));
        Score = r.Score;
    }
    void RunSettled(const TRunEnd& r) override {
        Log.push_back("settled " + std::to_string(r.Start.Seed) + " place " +
                      std::to_string(r.RankIndex));
    }
    std::vector<std::string> Log;
    std::int32_t Score = -1;
};

class Session : public ::testing::Test {
  protected:
    THeadlessGame& Make(THeadlessOptions options = {38}) {
        game = std::make_unique<THeadlessGame>(options);
        return *game;
    }
    std::unique_ptr<THeadlessGame> game;
};

TEST_F(Session, StartsInOrderAndEscOnTheTitleSavesOnceOnTheWayOut) {
    THeadlessGame& g = Make();
    g.Store.LoadError = "The settings file could not be read.";
    TSession& s = g.Session();
    ASSERT_TRUE(s.Start());
    // The notice comes before the window; the window is sized before it is
    // shown, and shown only once its first frame is there.
    const std::vector<std::string> start = {"error: The settings file could not be read.",
                                            "open Mirelvon for Windows 540x321", "scale 1",
                                            "present all 540", "show"};
    EXPECT_EQ(g.FrontEnd.Log, start);
    EXPECT_EQ(s.State(), gsTitle);

    // The title waits for a key: nothing to do until then.
    TSession::TStep step = s.Step();
    EXPECT_FALSE(step.Quit);
    EXPECT_EQ(step.WaitMs, -1);

    g.Store.LoadError.clear();
    s.Key(vkEscape);
    EXPECT_TRUE(s.Closing());
    EXPECT_TRUE(s.Step().Quit);
    EXPECT_EQ(s.Finish(), 0);
    EXPECT_TRUE(s.SaveOnce()); // a second way out saves nothing more
    EXPECT_EQ(g.Store.Saves, 1);
    EXPECT_EQ(g.FrontEnd.Log.back(), "hide");
    EXPECT_NE(g.Store.Text.find("[Basic]"), std::string::npos);
}

TEST_F(Session, FailuresAreShownAndDecideTheExitStatus) {
    {
        SCOPED_TRACE("no window");
        THeadlessGame& g = Make();
        g.FrontEnd.OpenFails = "The game window could not be opened: no room";
        EXPECT_FALSE(g.Start());
        EXPECT_EQ(g.FrontEnd.Log.back(), "error: The game window could not be opened: no room");
    }
    {
        SCOPED_TRACE("a save that fails");
        THeadlessGame& g = Make();
        g.Store.SaveError = "The settings file /x/Mirelvon.ini could not be written: full.";
        TSession& s = g.Session();
        ASSERT_TRUE(s.Start());
        s.RequestClose();
        EXPECT_EQ(s.Finish(), 1);
        EXPECT_EQ(g.FrontEnd.Log.back(), "error: " + g.Store.SaveError);
        EXPECT_EQ(g.Store.Saves, 0);
    }
}

TEST_F(Session, KeysOtherThanTheGamesAreIgnoredAndAStageTicks) {
    THeadlessGame& g = Make();
    TSession& s = g.Session();
    ASSERT_TRUE(s.Start());
    s.Key('A');
    s.Key(0x7A); // F11 is the window's, never the game's
    EXPECT_EQ(s.State(), gsTitle);
    s.Key(vkReturn);
    EXPECT_EQ(s.State(), gsPlaying);
    const int before = g.FrontEnd.Presents;
    TSession::TStep step = s.Step();
    EXPECT_GE(step.WaitMs, 0);    // the start message ends, then ticks come
    for (int i = 0; i < 3; ++i) { // past "Ready" and "Go!"
        g.Clock.Now += 1000;
        step = s.Step();
    }
    EXPECT_GE(step.WaitMs, 0);
    EXPECT_LE(step.WaitMs, s.Form().Rules.Interval + 1);
    EXPECT_TRUE(step.Ticking);
    EXPECT_GT(g.FrontEnd.Presents, before);
}

TEST_F(Session, WindowKeysFollowThePolicyAndAreRemembered) {
    THeadlessGame& g = Make();
    std::vector<std::string>& log = g.FrontEnd.Log;
    g.FrontEnd.Facts = {{1900, 1000}, 1}; // room for factor 3 (540 x 321)
    TSession& s = g.Session();
    ASSERT_TRUE(s.Start());
    log.clear();
    s.WindowKey(TWindowKey::Larger);
    s.WindowKey(TWindowKey::Larger);
    s.WindowKey(TWindowKey::Larger); // 4 does not fit: nothing happens
    EXPECT_EQ(log, (std::vector<std::string>{"scale 2", "scale 3"}));
    EXPECT_EQ(s.Settings().Records.WindowSettings, (TWindowSettings{false, 3}));

    log.clear();
    s.WindowKey(TWindowKey::Fullscreen);
    s.WindowKey(TWindowKey::Smaller); // in fullscreen the picture is as large as it gets
    EXPECT_EQ(log, (std::vector<std::string>{"fullscreen"}));
    EXPECT_EQ(s.Settings().Records.WindowSettings, (TWindowSettings{true, 3}));

    // Back to the automatic factor: nothing chosen is remembered.
    s.WindowKey(TWindowKey::Fullscreen);
    s.WindowKey(TWindowKey::Smaller);
    s.WindowKey(TWindowKey::Smaller);
    EXPECT_EQ(s.Settings().Records.WindowSettings, (TWindowSettings{false, 0}));

    // A system that refuses fullscreen leaves the window as it was.
    g.FrontEnd.FullscreenWorks = false;
    s.WindowKey(TWindowKey::Fullscreen);
    EXPECT_FALSE(s.Window().Fullscreen());
}

TEST_F(Session, RememberedWindowComesBackAsFarAsTheScreenAllows) {
    THeadlessGame& g = Make();
    g.Store.Text = "[Window]\r\nFullscreen=1\r\nScale=4\r\n";
    g.FrontEnd.Facts = {{1300, 900}, 1}; // factor 2 fits, 4 does not
    TSession& s = g.Session();
    ASSERT_TRUE(s.Start());
    const std::vector<std::string> start = {"open Mirelvon for Windows 540x321", "scale 2",
                                            "fullscreen", "present all 540", "show"};
    EXPECT_EQ(g.FrontEnd.Log, start);
    s.RequestClose();
    EXPECT_EQ(s.Finish(), 0);
    EXPECT_NE(g.Store.Text.find("Fullscreen=1"), std::string::npos) << g.Store.Text;
}

TEST_F(Session, ControllersAreReadOnTheirScheduleAndPressTheGamesKeys) {
    FakePads pads;
    THeadlessGame& g = Make({38, &pads});
    TSession& s = g.Session();
    ASSERT_TRUE(s.Start());
    // Without a controller only a look for new ones, every two seconds.
    s.Step();
    g.Clock.Now += 1000;
    EXPECT_EQ(s.Step().WaitMs, 1000);
    g.Clock.Now += 1000;
    s.Step();
    EXPECT_EQ(pads.Reads, 2);
    EXPECT_EQ(pads.Looks, 2);

    // One is plugged in: read every 20 ms on the title, and A starts a run.
    pads.Pads = {{7, TPadState{.A = true}}};
    g.Clock.Now += 2000;
    s.Step();
    EXPECT_EQ(s.State(), gsPlaying);
    g.Clock.Now += 2000;
    EXPECT_LE(s.Step().WaitMs, PadPollMs);
}

TEST(KeyTable, WhatEachCodeDoes) {
    using W = TWindowKey;
    using S = TSessionKey;
    const struct {
        int Key;
        bool Alt;
        bool Game;
        TWindowKey Window;
        TSessionKey Own = S::None;
    } cases[] = {
        {vkReturn, false, true, W::NotTheWindows},
        {vkReturn, true, false, W::Fullscreen},
        {vkEscape, false, true, W::NotTheWindows},
        {vkEscape, true, true, W::NotTheWindows},
        {vkLeft, false, true, W::NotTheWindows},
        {vkUp, true, true, W::NotTheWindows},
        {vkRight, false, true, W::NotTheWindows},
        {vkDown, false, true, W::NotTheWindows},
        {vkF11, false, false, W::Fullscreen},
        {vkF11, true, false, W::Fullscreen},
        {vkOemPlus, false, false, W::Larger},
        {vkAdd, false, false, W::Larger},
        {vkOemMinus, false, false, W::Smaller},
        {vkSubtract, true, false, W::Smaller},
        {0x50 /* P */, false, false, W::NotTheWindows, S::Pause},
        {0x13 /* Pause */, false, false, W::NotTheWindows, S::Pause},
        {0x70 /* F1 */, false, false, W::NotTheWindows, S::KeyCard},
        {0x70 /* F1 */, true, false, W::NotTheWindows, S::KeyCard},
        {0x71 /* F2 */, false, false, W::NotTheWindows, S::KeyPreset},
        {'A', false, false, W::NotTheWindows},
        {0x20 /* Space */, false, false, W::NotTheWindows},
        {0, false, false, W::NotTheWindows},
        {0x2D /* Insert */, true, false, W::NotTheWindows},
    };
    for (const auto& c : cases) {
        const TKeyUse use = KeyUseFor(c.Key, c.Alt);
        SCOPED_TRACE(std::to_string(c.Key) + (c.Alt ? " with Alt" : ""));
        EXPECT_EQ(use.Game, c.Game);
        EXPECT_EQ(use.Window, c.Window);
        EXPECT_EQ(use.Session, c.Own);
        // The window's and the session's keys act once while held; the
        // game's count every repeat.
        EXPECT_EQ(use.OnceWhileHeld, c.Window != W::NotTheWindows || c.Own != S::None);
        EXPECT_EQ(use.Taken(), c.Game || c.Window != W::NotTheWindows || c.Own != S::None);
        EXPECT_EQ(use.RankingEntry, 0);
    }
    // The number row's 1 to 5 name the ranking's entries, and are no key of
    // the game's; 0, 6 and the keypad's 1 (0x61) are nothing.
    for (int key = 0x30; key <= 0x36; ++key)
        for (const bool alt : {false, true}) {
            const TKeyUse use = KeyUseFor(key, alt);
            EXPECT_EQ(use.RankingEntry, key >= 0x31 && key <= 0x35 ? key - 0x30 : 0) << key;
            EXPECT_FALSE(use.Game);
            EXPECT_EQ(use.Window, W::NotTheWindows);
        }
    EXPECT_EQ(KeyUseFor(0x61, false).RankingEntry, 0);
}

TEST_F(Session, AHeldWindowKeyActsOnceAndAHeldGameKeyRepeats) {
    THeadlessGame& g = Make();
    TSession& s = g.Session();
    ASSERT_TRUE(s.Start());
    g.FrontEnd.Log.clear();
    EXPECT_TRUE(s.KeyDown(vkOemPlus, false, false));
    EXPECT_TRUE(s.KeyDown(vkOemPlus, false, true));
    EXPECT_EQ(g.FrontEnd.Log, (std::vector<std::string>{"scale 2"}));
    EXPECT_TRUE(s.KeyDown(vkDown, false, false));
    EXPECT_TRUE(s.KeyDown(vkDown, false, true));
    EXPECT_EQ(s.Form().Mode, mdMaze);
    EXPECT_FALSE(s.KeyDown('A', false, false));
    EXPECT_TRUE(s.KeyDown(vkReturn, true, false)); // Alt+Return: fullscreen, no run
    EXPECT_EQ(s.State(), gsTitle);
    EXPECT_TRUE(s.Window().Fullscreen());
}

TEST(WindowKeys, AWindowGrowsAboutItsMiddleAndStaysOnTheScreen) {
    const TBox usable{0, 30, 1920, 1050};
    EXPECT_EQ(RecentredWindow({400, 300, 540, 321}, {1080, 642}, usable),
              (TBox{130, 140, 1080, 642}));
    // Near the corner it is pushed back inside.
    EXPECT_EQ(RecentredWindow({0, 30, 540, 321}, {1080, 642}, usable), (TBox{0, 30, 1080, 642}));
    EXPECT_EQ(RecentredWindow({1500, 800, 540, 321}, {1080, 642}, usable),
              (TBox{840, 438, 1080, 642}));
}

// Plays the stage until it ends on its own (a wall, or the time).
void PlayOut(THeadlessGame& g) {
    ASSERT_TRUE(g.AdvanceWhile(gsPlaying));
}

// The goal put right in front of the dot once the start messages are over,
// so the next tick clears the stage.
void ClearStage(THeadlessGame& g) {
    TForm_Game& form = g.Session().Form();
    while (form.StartPhase != TStartPhase::None)
        ASSERT_TRUE(g.Advance());
    form.Canvas.SetPixel(form.CurPos.X + 1, form.CurPos.Y, clLime);
    ASSERT_TRUE(g.AdvanceWhile(gsPlaying));
}

TEST_F(Session, ARunGivenUpBeginsAndEnds) {
    RunLog runs;
    THeadlessGame& g = Make({38, nullptr, &runs});
    ASSERT_TRUE(g.Start());
    g.Press(vkRight); // stage 2
    g.Press(vkDown);  // Cross
    g.Press(vkReturn);
    EXPECT_EQ(runs.Log, (std::vector<std::string>{"begins 1 2 38"}));
    PlayOut(g);
    ASSERT_EQ(g.Session().State(), gsFailed);
    g.Press(vkReturn); // a retry is the same run
    PlayOut(g);
    g.Press(vkEscape);
    const std::vector<std::string> want = {"begins 1 2 38", "ends 2-2 38 place 5",
                                           "settled 38 place 5"};
    EXPECT_EQ(runs.Log, want);
    EXPECT_EQ(runs.Score, 0);
    EXPECT_EQ(g.Session().State(), gsTitle);
}

TEST_F(Session, AClearedRunEndsBeforeNameEntryAndIsSettledAfterIt) {
    RunLog runs;
    THeadlessGame& g = Make({38, nullptr, &runs});
    g.Store.Text = "[Basic]\r\nLastStage=2\r\n";
    ASSERT_TRUE(g.Start());
    g.Press(vkReturn);
    ClearStage(g);
    ASSERT_EQ(g.Session().State(), gsCleared);
    g.Press(vkReturn);
    ClearStage(g);
    ASSERT_EQ(g.Session().State(), gsAllCleared);
    EXPECT_EQ(runs.Log.size(), 1u);
    g.Press(vkReturn);
    EXPECT_EQ(g.Session().State(), gsNameEntry);
    EXPECT_EQ(runs.Log, (std::vector<std::string>{"begins 0 1 38", "ends 1-2 38 place 0"}));
    EXPECT_EQ(runs.Score, g.Session().Ranking()[0].Score);
    EXPECT_GT(runs.Score, 300); // both stages' worth
    g.Press(vkReturn);          // the name is kept
    EXPECT_EQ(runs.Log.back(), "settled 38 place 0");
    EXPECT_EQ(runs.Log.size(), 3u);
}

TEST_F(Session, AWindowClosedDuringARunEndsNoRun) {
    RunLog runs;
    // The first stage is the last: its goal ends the run, once Return is pressed.
    const auto closeDuring = [&](TGameState where) {
        runs.Log.clear();
        THeadlessGame& g = Make({38, nullptr, &runs});
        g.Store.Text = "[Basic]\r\nLastStage=1\r\n";
        ASSERT_TRUE(g.Start());
        g.Press(vkReturn);
        if (where != gsPlaying) ClearStage(g);
        if (where == gsNameEntry) g.Press(vkReturn);
        ASSERT_EQ(g.Session().State(), where);
        g.Session().RequestClose();
        EXPECT_TRUE(g.Session().Step().Quit);
        EXPECT_EQ(g.Session().Finish(), 0);
    };
    closeDuring(gsPlaying);
    EXPECT_EQ(runs.Log, (std::vector<std::string>{"begins 0 1 38"}));
    closeDuring(gsAllCleared);
    EXPECT_EQ(runs.Log, (std::vector<std::string>{"begins 0 1 38"}));
    // Closed during name entry, the run has ended but its entry never settles.
    closeDuring(gsNameEntry);
    EXPECT_EQ(runs.Log, (std::vector<std::string>{"begins 0 1 38", "ends 1-1 38 place 0"}));
}

TEST_F(Session, SaveNowSavesEveryTimeAndSaveOnceOnlyOnce) {
    THeadlessGame& g = Make();
    TSession& s = g.Session();
    EXPECT_TRUE(s.SaveNow()); // nothing read yet: nothing written
    EXPECT_EQ(g.Store.Saves, 0);
    ASSERT_TRUE(s.Start());
    EXPECT_TRUE(s.SaveNow());
    EXPECT_TRUE(s.SaveNow());
    EXPECT_TRUE(s.SaveOnce());
    EXPECT_TRUE(s.SaveOnce());
    EXPECT_EQ(s.Finish(), 0);
    EXPECT_EQ(g.Store.Saves, 3);

    THeadlessGame& failing = Make();
    failing.Store.SaveError = "full";
    ASSERT_TRUE(failing.Start());
    EXPECT_FALSE(failing.Session().SaveNow());
    EXPECT_EQ(failing.FrontEnd.Log.back(), "error: full");
}

// The first layout of a program started with `seed`, and the seed and
// layout of its second run.
struct TwoRuns {
    std::vector<TColor> First, Second;
    std::uint64_t SecondSeed = 0;
};
TwoRuns PlayTwoRuns(std::uint64_t seed) {
    THeadlessGame g({seed});
    g.Start();
    g.Press(vkDown);
    g.Press(vkDown); // Maze: a layout that differs in every cell
    TwoRuns runs;
    g.Press(vkReturn);
    runs.First = g.Session().Form().Snapshot.Pixels();
    g.AdvanceWhile(gsPlaying);
    g.Press(vkEscape);
    g.Press(vkReturn);
    runs.Second = g.Session().Form().Snapshot.Pixels();
    runs.SecondSeed = g.Session().RunSeed();
    return runs;
}

TEST_F(Session, EachRunIsNamedByItsSeed) {
    const TwoRuns a = PlayTwoRuns(38), again = PlayTwoRuns(38), other = PlayTwoRuns(39);
    EXPECT_EQ(a.First, again.First);
    EXPECT_NE(a.First, other.First);
    // The second run draws a seed of its own, the same for the same start.
    EXPECT_NE(a.SecondSeed, 38u);
    EXPECT_EQ(a.SecondSeed, again.SecondSeed);
    EXPECT_NE(a.SecondSeed, other.SecondSeed);
    EXPECT_EQ(a.Second, again.Second);
    EXPECT_NE(a.Second, a.First);
    // A program started with the second run's seed plays its layout first.
    EXPECT_EQ(PlayTwoRuns(a.SecondSeed).First, a.Second);
    // The seeds go on from one session to the next, as a page restarts it.
    TRunSeeds seeds(38);
    EXPECT_EQ(seeds.Peek(), 38u);
    EXPECT_EQ(seeds.Next(), 38u);
    EXPECT_EQ(seeds.Peek(), a.SecondSeed);
    EXPECT_EQ(seeds.Next(), a.SecondSeed);
}

TEST(CommandLine, OptionsAndTheirTexts) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(ParseCommandLine(Args{}), TCommand::Play);
    EXPECT_EQ(ParseCommandLine(Args{"--version"}), TCommand::Version);
    EXPECT_EQ(ParseCommandLine(Args{"-h"}), TCommand::Help);
    EXPECT_EQ(ParseCommandLine(Args{"--fullscreen", "--help"}), TCommand::Help);
    // A typo of an option never starts the game as if nothing was asked.
    for (const std::string typo : {"--bogus", "--verfy", "-x", "-", "-x.mrv", "--seeds=4"}) {
        const TOptions o = ParseOptions(Args{typo});
        EXPECT_EQ(o.Command, TCommand::Wrong) << typo;
        EXPECT_EQ(o.Wrong, "mirelvon: \"" + typo + "\" is no option of the game\n" + UsageLine());
    }
    EXPECT_EQ(ParseCommandLine(Args{"level.ini"}), TCommand::Play);
    const struct {
        Args Line;
        TCommand Command;
        bool HasSeed;
        std::uint64_t Seed;
    } seeds[] = {
        {{"--seed", "38"}, TCommand::Play, true, 38},
        {{"--seed=18446744073709551615"}, TCommand::Play, true, 18446744073709551615ull},
        {{"--seed", "0", "--seed", "7"}, TCommand::Play, true, 7},
        {{"--seed", "18446744073709551616"}, TCommand::Wrong, false, 0},
        {{"--seed", "-1"}, TCommand::Wrong, false, 0},
        {{"--seed", "12ab"}, TCommand::Wrong, false, 0},
        {{"--seed="}, TCommand::Wrong, false, 0},
        {{"--seed"}, TCommand::Wrong, false, 0},
        {{"--seed", "x", "--help"}, TCommand::Help, false, 0},
    };
    for (const auto& c : seeds) {
        const TOptions o = ParseOptions(c.Line);
        SCOPED_TRACE(c.Line.back());
        EXPECT_EQ(o.Command, c.Command);
        EXPECT_EQ(o.HasSeed, c.HasSeed);
        if (c.HasSeed) {
            EXPECT_EQ(o.Seed, c.Seed);
        }
        if (c.Command == TCommand::Wrong) {
            EXPECT_NE(o.Wrong.find("--seed"), std::string::npos);
        }
    }
    for (const Args& line :
         {Args{"--verify", "run.mrv"}, Args{"--seed", "3", "--verify=run.mrv"}}) {
        const TOptions o = ParseOptions(line);
        EXPECT_EQ(o.Command, TCommand::Verify);
        EXPECT_EQ(o.File, "run.mrv");
    }
    for (const Args& line : {Args{"--verify"}, Args{"--verify="}}) {
        const TOptions o = ParseOptions(line);
        EXPECT_EQ(o.Command, TCommand::Wrong);
        EXPECT_NE(o.Wrong.find("--verify takes"), std::string::npos);
    }
    // Many inputs make a table; --format and --page go with --verify only.
    const TOptions table = ParseOptions(
        Args{"--format=csv", "--verify", "a.mrv", "runs", "--page", "https://x/#", "b.mrv"});
    EXPECT_EQ(table.Command, TCommand::Verify);
    EXPECT_EQ(table.Files, (Args{"a.mrv", "runs", "b.mrv"}));
    EXPECT_EQ(table.Format, "csv");
    EXPECT_EQ(table.Page, "https://x/#");
    for (const auto& [line, says] : std::vector<std::pair<Args, std::string>>{
             {{"--verify", "a", "--format", "xml"}, "--format takes text, csv, json or html"},
             {{"--verify", "a", "--format"}, "--format takes"},
             {{"--verify", "a", "--page"}, "--page takes"},
             {{"--verify", "a", "-x"}, "\"-x\" is no option of --verify"},
             {{"--format", "csv"}, "--format and --page go with --verify"},
             {{"--format", "xml", "--verify", "a"}, "--format takes"}}) {
        const TOptions o = ParseOptions(line);
        EXPECT_EQ(o.Command, TCommand::Wrong) << line.back();
        EXPECT_NE(o.Wrong.find(says), std::string::npos) << o.Wrong;
    }
    const TOptions watch = ParseOptions(Args{"--replay", "run.mrv", "--verify", "x"});
    EXPECT_EQ(watch.Command, TCommand::Replay);
    EXPECT_EQ(watch.File, "run.mrv");
    // A replay file named alone, as a file manager opens it.
    for (const std::string name : {"/home/ann/My runs/best.mrv", "C:\\runs\\BEST.MRV"}) {
        const TOptions alone = ParseOptions(Args{"--seed", "3", name});
        EXPECT_EQ(alone.Command, TCommand::Replay);
        EXPECT_EQ(alone.File, name);
        EXPECT_TRUE(alone.Opened); // a file manager's: its errors go to a window
    }
    EXPECT_FALSE(watch.Opened);
    for (const std::string other : {"run.mrv.txt", ".mrv"})
        EXPECT_EQ(ParseCommandLine(Args{other}), TCommand::Play) << other;
    // Error lines quote an argument whole only when it is short: a link can
    // be 100,000 characters, and a cut never splits a UTF-8 character.
    EXPECT_EQ(QuotedArgument("run.mrv"), "\"run.mrv\"");
    const std::string link = "https://example.org/#run=z" + std::string(100'000, 'A');
    EXPECT_EQ(QuotedArgument(link),
              "\"" + link.substr(0, 57) + "...\" (" + std::to_string(link.size()) + " bytes)");
    const std::string kana = std::string(56, 'a') + "\xE3\x81\x82" + std::string(10, 'b');
    EXPECT_EQ(QuotedArgument(kana), "\"" + std::string(56, 'a') + "...\" (69 bytes)");
    const TOptions longSeed = ParseOptions(Args{"--seed", link});
    EXPECT_EQ(longSeed.Command, TCommand::Wrong);
    EXPECT_LT(longSeed.Wrong.size(), 200u);
    EXPECT_EQ(WindowText("mirelvon: cannot read \"x.mrv\": it is a folder\r\n"),
              "cannot read \"x.mrv\": it is a folder");
    EXPECT_EQ(VersionText(), std::string("Mirelvon ") + MIRELVON_PROJECT_VERSION + "\n");
    const std::string help = HelpText("/home/ann/.config/mirelvon/Mirelvon.ini");
    EXPECT_NE(help.find("--version"), std::string::npos);
    EXPECT_NE(help.find("F11"), std::string::npos);
    EXPECT_NE(help.find("--seed N"), std::string::npos);
    EXPECT_NE(help.find("FILE.mrv"), std::string::npos);
    EXPECT_NE(help.find("/home/ann/.config/mirelvon/Mirelvon.ini"), std::string::npos);
}

} // namespace
} // namespace mirelvon::test
