// The session every front end drives, through a fake front end that writes
// down what it is asked to do: the order of start-up, the save made once on
// every way out, errors through the sink, the window's own keys under the
// window policy, and controllers read on their schedule.
#include "session/Session.h"
#include "TestSupport.h"
#include "records/MemorySettingsStore.h"
#include "records/Variables.h"
#include "records/WindowSettings.h"
#include "session/CommandLine.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace mirelvon::test {
namespace {

// Every character a blank cell half as wide as it is high.
class PlainGlyphs final : public IGlyphSource {
  public:
    std::int32_t LineHeight(std::int32_t h) const override { return std::abs(h); }
    std::int32_t Ascent(std::int32_t h) const override { return std::abs(h) - 3; }
    TGlyphImage Glyph(std::int32_t h, char32_t) const override {
        TGlyphImage g;
        g.Advance = std::abs(h) / 2;
        return g;
    }
};

class FakeFrontEnd final : public IFrontEnd {
  public:
    void ShowError(const std::string& message) override { Log.push_back("error: " + message); }
    void OpenWindow(const std::string& caption, TSize client) override {
        if (!OpenFails.empty()) throw std::runtime_error(OpenFails);
        Log.push_back("open " + caption + " " + std::to_string(client.Width) + "x" +
                      std::to_string(client.Height));
    }
    TScreenFacts Screen() override { return Facts; }
    void SetWindowScale(TSize, std::int32_t scale) override {
        Log.push_back("scale " + std::to_string(scale));
    }
    bool SetFullscreen(bool on) override {
        Log.push_back(on ? "fullscreen" : "windowed");
        return FullscreenWorks;
    }
    void ShowWindow() override { Log.push_back("show"); }
    void Present(const TFrame& frame, const std::vector<TRect>&, bool all) override {
        ++Presents;
        if (all) Log.push_back("present all " + std::to_string(frame.Width));
    }
    void HideWindow() override { Log.push_back("hide"); }

    std::vector<std::string> Log;
    TScreenFacts Facts{{1900, 1000}, 1};
    std::string OpenFails;
    bool FullscreenWorks = true;
    int Presents = 0;
};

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

class Session : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSettingsToDefaults();
        WindowSettings = {};
    }
    void TearDown() override {
        ResetSettingsToDefaults();
        WindowSettings = {};
    }
    TSession& Make(IPadSource* pads = nullptr) {
        TSessionParts parts;
        parts.FrontEnd = &frontEnd;
        parts.Clock = &clock;
        parts.Glyphs = &glyphs;
        parts.Store = &store;
        parts.Pads = pads;
        parts.Seed = 38;
        session = std::make_unique<TSession>(parts);
        return *session;
    }

    FakeFrontEnd frontEnd;
    FakeClock clock;
    PlainGlyphs glyphs;
    TMemorySettingsStore store;
    std::unique_ptr<TSession> session;
};

TEST_F(Session, StartsInOrderAndEscOnTheTitleSavesOnceOnTheWayOut) {
    store.LoadError = "The settings file could not be read.";
    TSession& s = Make();
    ASSERT_TRUE(s.Start());
    // The notice comes before the window; the window is sized before it is
    // shown, and shown only once its first frame is there.
    const std::vector<std::string> start = {"error: The settings file could not be read.",
                                            "open Mirelvon for Windows 540x321", "scale 1",
                                            "present all 540", "show"};
    EXPECT_EQ(frontEnd.Log, start);
    EXPECT_EQ(s.Form().GameState, gsTitle);

    // The title waits for a key: nothing to do until then.
    TSession::TStep step = s.Step();
    EXPECT_FALSE(step.Quit);
    EXPECT_EQ(step.WaitMs, -1);

    store.LoadError.clear();
    s.Key(vkEscape);
    EXPECT_TRUE(s.Closing());
    EXPECT_TRUE(s.Step().Quit);
    EXPECT_EQ(s.Finish(), 0);
    EXPECT_TRUE(s.SaveOnce()); // a second way out saves nothing more
    EXPECT_EQ(store.Saves, 1);
    EXPECT_EQ(frontEnd.Log.back(), "hide");
    EXPECT_NE(store.Text.find("[Basic]"), std::string::npos);
}

TEST_F(Session, FailuresAreShownAndDecideTheExitStatus) {
    {
        SCOPED_TRACE("no window");
        frontEnd.OpenFails = "The game window could not be opened: no room";
        EXPECT_FALSE(Make().Start());
        EXPECT_EQ(frontEnd.Log.back(), "error: The game window could not be opened: no room");
    }
    {
        SCOPED_TRACE("a save that fails");
        frontEnd = FakeFrontEnd{};
        store.SaveError = "The settings file /x/Mirelvon.ini could not be written: full.";
        TSession& s = Make();
        ASSERT_TRUE(s.Start());
        s.RequestClose();
        EXPECT_EQ(s.Finish(), 1);
        EXPECT_EQ(frontEnd.Log.back(), "error: " + store.SaveError);
        EXPECT_EQ(store.Saves, 0);
    }
}

TEST_F(Session, KeysOtherThanTheGamesAreIgnoredAndAStageTicks) {
    TSession& s = Make();
    ASSERT_TRUE(s.Start());
    s.Key('A');
    s.Key(0x7A); // F11 is the window's, never the game's
    EXPECT_EQ(s.Form().GameState, gsTitle);
    s.Key(vkReturn);
    EXPECT_EQ(s.Form().GameState, gsPlaying);
    const int before = frontEnd.Presents;
    TSession::TStep step = s.Step();
    EXPECT_GE(step.WaitMs, 0);    // the start message ends, then ticks come
    for (int i = 0; i < 3; ++i) { // past "Ready" and "Go!"
        clock.Now += 1000;
        step = s.Step();
    }
    EXPECT_GE(step.WaitMs, 0);
    EXPECT_LE(step.WaitMs, Interval + 1);
    EXPECT_GT(frontEnd.Presents, before);
}

TEST_F(Session, WindowKeysFollowThePolicyAndAreRemembered) {
    frontEnd.Facts = {{1900, 1000}, 1}; // room for factor 3 (540 x 321)
    TSession& s = Make();
    ASSERT_TRUE(s.Start());
    frontEnd.Log.clear();
    s.WindowKey(TWindowKey::Larger);
    s.WindowKey(TWindowKey::Larger);
    s.WindowKey(TWindowKey::Larger); // 4 does not fit: nothing happens
    EXPECT_EQ(frontEnd.Log, (std::vector<std::string>{"scale 2", "scale 3"}));
    EXPECT_EQ(WindowSettings, (TWindowSettings{false, 3}));

    frontEnd.Log.clear();
    s.WindowKey(TWindowKey::Fullscreen);
    s.WindowKey(TWindowKey::Smaller); // in fullscreen the picture is as large as it gets
    EXPECT_EQ(frontEnd.Log, (std::vector<std::string>{"fullscreen"}));
    EXPECT_EQ(WindowSettings, (TWindowSettings{true, 3}));

    // Back to the automatic factor: nothing chosen is remembered.
    s.WindowKey(TWindowKey::Fullscreen);
    s.WindowKey(TWindowKey::Smaller);
    s.WindowKey(TWindowKey::Smaller);
    EXPECT_EQ(WindowSettings, (TWindowSettings{false, 0}));

    // A system that refuses fullscreen leaves the window as it was.
    frontEnd.FullscreenWorks = false;
    s.WindowKey(TWindowKey::Fullscreen);
    EXPECT_FALSE(s.Window().Fullscreen());
}

TEST_F(Session, RememberedWindowComesBackAsFarAsTheScreenAllows) {
    store.Text = "[Window]\r\nFullscreen=1\r\nScale=4\r\n";
    frontEnd.Facts = {{1300, 900}, 1}; // factor 2 fits, 4 does not
    TSession& s = Make();
    ASSERT_TRUE(s.Start());
    const std::vector<std::string> start = {"open Mirelvon for Windows 540x321", "scale 2",
                                            "fullscreen", "present all 540", "show"};
    EXPECT_EQ(frontEnd.Log, start);
    s.RequestClose();
    EXPECT_EQ(s.Finish(), 0);
    EXPECT_NE(store.Text.find("Fullscreen=1"), std::string::npos) << store.Text;
}

TEST_F(Session, ControllersAreReadOnTheirScheduleAndPressTheGamesKeys) {
    FakePads pads;
    TSession& s = Make(&pads);
    ASSERT_TRUE(s.Start());
    // Without a controller only a look for new ones, every two seconds.
    s.Step();
    clock.Now += 1000;
    EXPECT_EQ(s.Step().WaitMs, 1000);
    clock.Now += 1000;
    s.Step();
    EXPECT_EQ(pads.Reads, 2);
    EXPECT_EQ(pads.Looks, 2);

    // One is plugged in: read every 20 ms on the title, and A starts a run.
    pads.Pads = {{7, TPadState{.A = true}}};
    clock.Now += 2000;
    s.Step();
    EXPECT_EQ(s.Form().GameState, gsPlaying);
    clock.Now += 2000;
    EXPECT_LE(s.Step().WaitMs, PadPollMs);
}

TEST(WindowKeys, TheWindowsOwnKeysByVirtualKeyCode) {
    const struct {
        int Key;
        bool Alt;
        TWindowKey Want;
    } cases[] = {
        {vkF11, false, TWindowKey::Fullscreen},       {vkReturn, true, TWindowKey::Fullscreen},
        {vkReturn, false, TWindowKey::NotTheWindows}, {vkOemPlus, false, TWindowKey::Larger},
        {vkAdd, false, TWindowKey::Larger},           {vkOemMinus, false, TWindowKey::Smaller},
        {vkSubtract, true, TWindowKey::Smaller},      {vkLeft, false, TWindowKey::NotTheWindows},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowKeyFor(c.Key, c.Alt), c.Want) << c.Key << (c.Alt ? " with Alt" : "");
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

TEST(CommandLine, OptionsAndTheirTexts) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(ParseCommandLine(Args{}), TCommand::Play);
    EXPECT_EQ(ParseCommandLine(Args{"--version"}), TCommand::Version);
    EXPECT_EQ(ParseCommandLine(Args{"-h"}), TCommand::Help);
    EXPECT_EQ(ParseCommandLine(Args{"--fullscreen", "--help"}), TCommand::Help);
    EXPECT_EQ(ParseCommandLine(Args{"level.ini"}), TCommand::Play);
    EXPECT_EQ(VersionText(), std::string("Mirelvon ") + MIRELVON_PROJECT_VERSION + "\n");
    const std::string help = HelpText("/home/ann/.config/mirelvon/Mirelvon.ini");
    EXPECT_NE(help.find("--version"), std::string::npos);
    EXPECT_NE(help.find("F11"), std::string::npos);
    EXPECT_NE(help.find("/home/ann/.config/mirelvon/Mirelvon.ini"), std::string::npos);
}

} // namespace
} // namespace mirelvon::test
