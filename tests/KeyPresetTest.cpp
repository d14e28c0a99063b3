// The key presets: keys found by their place on the keyboard steer wherever
// the arrows do, the run they play is recorded with the arrows' codes (so a
// French keyboard's W A S D plays back byte for byte), F2 on the title goes
// round the presets and tells the choice for a moment in a corner no title
// line covers, and [Window] Keys keeps it, written only when it is not the
// arrows alone.
#include "SessionFixture.h"
#include "platform/headless/Headless.h"
#include "records/SettingsText.h"
#include "session/KeyPresets.h"
#include "session/Session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirelvon::test {
namespace {

using headless::THeadlessGame;
using headless::THeadlessOptions;

TEST(KeyPresets, EachSystemsPlaceOfAKeyAndTheArrowItStandsFor) {
    const struct {
        TKeyPreset Preset;
        int ScanCode; // Windows'
        const char* KeyCode;
        int Arrow;
    } cases[] = {
        {TKeyPreset::Wasd, 0x11, "KeyW", vkUp},
        {TKeyPreset::Wasd, 0x1E, "KeyA", vkLeft},
        {TKeyPreset::Wasd, 0x1F, "KeyS", vkDown},
        {TKeyPreset::Wasd, 0x20, "KeyD", vkRight},
        {TKeyPreset::Ijkl, 0x17, "KeyI", vkUp},
        {TKeyPreset::Ijkl, 0x24, "KeyJ", vkLeft},
        {TKeyPreset::Ijkl, 0x25, "KeyK", vkDown},
        {TKeyPreset::Ijkl, 0x26, "KeyL", vkRight},
        {TKeyPreset::Keypad, 0x48, "Numpad8", vkUp},
        {TKeyPreset::Keypad, 0x4B, "Numpad4", vkLeft},
        {TKeyPreset::Keypad, 0x50, "Numpad2", vkDown},
        {TKeyPreset::Keypad, 0x4D, "Numpad6", vkRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.KeyCode);
        const int place = PlaceOfKeyCode(c.KeyCode);
        EXPECT_NE(place, 0);
        EXPECT_EQ(PlaceOfScanCode(c.ScanCode, false), place);
        EXPECT_EQ(PresetArrow(c.Preset, place), c.Arrow);
        // Only the chosen preset's keys steer.
        for (int other = 0; other < KeyPresetCount; ++other) {
            if (static_cast<TKeyPreset>(other) != c.Preset) {
                EXPECT_EQ(PresetArrow(static_cast<TKeyPreset>(other), place), 0) << other;
            }
        }
    }
    // The arrows' own scan codes are the keypad's with the extended bit: no
    // place of a preset's.
    for (const int scan : {0x48, 0x4B, 0x4D, 0x50})
        EXPECT_EQ(PlaceOfScanCode(scan, true), 0);
    for (const char* code : {"KeyP", "KeyM", "Digit1", "ArrowUp", "Numpad5", "", "keyw"})
        EXPECT_EQ(PlaceOfKeyCode(code), 0) << code;
    EXPECT_EQ(PlaceOfScanCode(0x19 /* P */, false), 0);
}

// A key as a keyboard with a layout gives it: its code and its place.
struct TKey {
    int Code;
    int Place;
};
// The four steering keys of a keyboard: up, left, down, right.
struct TSteering {
    const char* Name;
    const char* Settings; // the [Window] lines that choose the preset
    TKey Up, Left, Down, Right;
};

const TSteering Arrows{"arrows", "", {vkUp, 0}, {vkLeft, 0}, {vkDown, 0}, {vkRight, 0}};
// Windows' codes on a QWERTY keyboard; SDL gives no code for a letter the
// game does not use, which is the French keyboard's case below.
const TSteering Wasd{"WASD",
                     "[Window]\r\nKeys=WASD\r\n",
                     {'W', KeyPlace::W},
                     {'A', KeyPlace::A},
                     {'S', KeyPlace::S},
                     {'D', KeyPlace::D}};
// A French keyboard prints Z Q S D where W A S D are.
const TSteering Azerty{"WASD on AZERTY",   "[Window]\r\nKeys=wasd\r\n",
                       {'Z', KeyPlace::W}, {'Q', KeyPlace::A},
                       {0, KeyPlace::S},   {0, KeyPlace::D}};
const TSteering Ijkl{"IJKL",
                     "[Window]\r\nKeys=IJKL\r\n",
                     {'I', KeyPlace::I},
                     {'J', KeyPlace::J},
                     {'K', KeyPlace::K},
                     {'L', KeyPlace::L}};
// The keypad with Num Lock on: its digits' codes (with it off they are
// arrows already).
const TSteering Keypad{"keypad",
                       "[Window]\r\nKeys=Keypad\r\n",
                       {0x68, KeyPlace::Keypad8},
                       {0x64, KeyPlace::Keypad4},
                       {0x62, KeyPlace::Keypad2},
                       {0x66, KeyPlace::Keypad6}};

class KeyPresetGame : public ::testing::Test {
  protected:
    THeadlessGame& Make(const TSteering& steering, const std::string& basic = "") {
        game = std::make_unique<THeadlessGame>(THeadlessOptions{38, nullptr, &kept});
        game->Store.Text = basic + steering.Settings;
        keys = steering;
        EXPECT_TRUE(game->Start());
        return *game;
    }
    void Press(const TKey& key) { game->Session().KeyDown(key.Code, false, false, key.Place); }
    TForm_Game& Form() { return game->Session().Form(); }
    void PastStartMessages() {
        while (Form().StartPhase != TStartPhase::None)
            ASSERT_TRUE(game->Advance());
    }

    KeptReplays kept;
    std::unique_ptr<THeadlessGame> game;
    TSteering keys = Arrows;
};

TEST_F(KeyPresetGame, EveryPresetPlaysTheArrowsRunByteForByte) {
    // Stage 3 in Cross chosen on the title, then a stage steered about until
    // it fails, given up: the recorded run must be the arrows' own.
    const auto play = [&](const TSteering& steering) {
        Make(steering);
        Press(keys.Right);
        Press(keys.Right);
        Press(keys.Down);
        EXPECT_EQ(Form().Stage, 3);
        EXPECT_EQ(Form().Mode, mdCross);
        game->Press(vkReturn);
        PastStartMessages();
        const TKey script[] = {keys.Right, keys.Right, keys.Down,  keys.Up,   keys.Up,
                               keys.Left,  keys.Down,  keys.Right, keys.Right};
        for (const TKey& key : script) {
            Press(key);
            for (int i = 0; i < 7; ++i)
                game->Advance();
        }
        EXPECT_TRUE(game->AdvanceWhile(gsPlaying));
        EXPECT_EQ(game->Session().State(), gsFailed);
        game->Press(vkEscape);
        EXPECT_EQ(kept.Replays.size(), 1u);
        return kept.Replays.empty() ? std::vector<std::uint8_t>{} : kept.Replays.back();
    };
    const std::vector<std::uint8_t> arrows = play(Arrows);
    ASSERT_FALSE(arrows.empty());
    for (const TSteering& steering : {Wasd, Azerty, Ijkl, Keypad}) {
        SCOPED_TRACE(steering.Name);
        kept.Replays.clear();
        EXPECT_EQ(play(steering), arrows);
    }
}

TEST_F(KeyPresetGame, PresetKeysSteerTheDotAndPickTheLettersOfAName) {
    Make(Azerty, "[Basic]\r\nLastStage=2\r\nLastName=ABC\r\n");
    game->Press(vkReturn);
    PastStartMessages();
    const TPoint start = Form().Speed;
    Press(keys.Right);
    Press(keys.Down);
    Press(keys.Down);
    EXPECT_EQ(Form().Speed, (TPoint{start.X + 1, start.Y + 2}));
    Press(keys.Left);
    Press(keys.Up);
    EXPECT_EQ(Form().Speed, (TPoint{start.X, start.Y + 1}));
    Press(keys.Up);
    // To the goal twice (the dot at its first speed again), and on to name
    // entry.
    for (int stage = 1; stage <= 2; ++stage) {
        PastStartMessages();
        Form().Canvas.SetPixel(Form().CurPos.X + 1, Form().CurPos.Y, clLime);
        ASSERT_TRUE(game->AdvanceWhile(gsPlaying));
        game->Press(vkReturn);
    }
    ASSERT_EQ(game->Session().State(), gsNameEntry);
    ASSERT_EQ(Form().EditName, "ABC");
    Press(keys.Down); // B: the letter after A
    Press(keys.Right);
    Press(keys.Up); // A: the letter before B
    Press(keys.Right);
    Press(keys.Right); // the caret stays on the last place
    Press(keys.Left);
    EXPECT_EQ(Form().NameCursor, 2);
    EXPECT_EQ(Form().EditName, "BAC");
}

TEST_F(KeyPresetGame, APresetNeverTakesAKeyTheGameOrTheWindowUses) {
    Make(Wasd);
    // A layout that prints 1 where W is: the ranking's entry, not Up.
    game->Session().KeyDown(0x31, false, false, KeyPlace::W);
    EXPECT_EQ(Form().Mode, mdNormal);
    game->Press(vkReturn);
    PastStartMessages();
    const TPoint start = Form().Speed;
    // One with P where A is: the pause key still.
    EXPECT_TRUE(game->Session().KeyDown(vkP, false, false, KeyPlace::A));
    EXPECT_TRUE(Form().Paused);
    EXPECT_EQ(Form().Speed, start);
    // The arrows always steer.
    game->Session().KeyDown(vkP, false, false, 0);
    game->Press(vkLeft);
    Press(keys.Left);
    EXPECT_EQ(Form().Speed, (TPoint{start.X - 2, start.Y}));
}

TEST_F(KeyPresetGame, F2OnTheTitleGoesRoundThePresetsAndTellsTheChoiceForTwoSeconds) {
    THeadlessGame& g = Make(Arrows);
    TSession& s = g.Session();
    const std::string defaultFile = [&] {
        s.SaveNow();
        return g.Store.Text;
    }();
    const struct {
        TKeyPreset Preset;
        const char* Note;
        const char* Written; // the [Window] section saved, or none
    } rounds[] = {
        {TKeyPreset::Wasd, "Keys: WASD", "\r\n[Window]\r\nKeys=WASD\r\n"},
        {TKeyPreset::Ijkl, "Keys: IJKL", "\r\n[Window]\r\nKeys=IJKL\r\n"},
        {TKeyPreset::Keypad, "Keys: Keypad", "\r\n[Window]\r\nKeys=Keypad\r\n"},
        {TKeyPreset::Arrows, "Keys: Arrows", ""},
    };
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.Note);
        EXPECT_TRUE(s.KeyDown(vkF2, false, false));
        EXPECT_TRUE(s.KeyDown(vkF2, false, true)); // held: once
        EXPECT_EQ(s.Settings().Records.WindowSettings.Keys, r.Preset);
        EXPECT_TRUE(Form().Lbl_Keys.Visible);
        EXPECT_EQ(Form().Lbl_Keys.Caption, r.Note);
        // The loop wakes to take the note away, which goes after 2 seconds.
        const TSession::TStep step = s.Step();
        EXPECT_EQ(step.WaitMs, TSession::KeysNoteMs);
        g.Clock.Now += TSession::KeysNoteMs - 1;
        s.Step();
        EXPECT_TRUE(Form().Lbl_Keys.Visible);
        g.Clock.Now += 1;
        EXPECT_EQ(s.Step().WaitMs, -1);
        EXPECT_FALSE(Form().Lbl_Keys.Visible);
        s.SaveNow();
        EXPECT_EQ(g.Store.Text, defaultFile + r.Written);
    }
    // A run leaves the title at once, note and all; F2 is nothing there.
    s.KeyDown(vkF2, false, false);
    g.Press(vkReturn);
    s.Step();
    EXPECT_FALSE(Form().Lbl_Keys.Visible);
    s.KeyDown(vkF2, false, false);
    EXPECT_EQ(s.Settings().Records.WindowSettings.Keys, TKeyPreset::Wasd);
    EXPECT_FALSE(Form().Lbl_Keys.Visible);
}

TEST_F(KeyPresetGame, TheNoteCoversNoLineOfTheTitle) {
    Make(Arrows);
    TForm_Game& f = Form();
    const auto box = [](const TLabel& l) {
        return TRect{l.Left, l.Top, l.Left + l.Width, l.Top + l.Height};
    };
    const auto apart = [](const TRect& a, const TRect& b) {
        return a.Right <= b.Left || b.Right <= a.Left || a.Bottom <= b.Top || b.Bottom <= a.Top;
    };
    for (const TMode mode : {mdNormal, mdCross, mdMaze, mdRandom})
        for (int n = 0; n < KeyPresetCount; ++n) {
            f.Mode = mode;
            f.ShowTitleMessage();
            f.ShowKeysNote(KeyPresetNote(static_cast<TKeyPreset>(n)));
            SCOPED_TRACE(f.Lbl_Keys.Caption + " " + ModeName(mode));
            ASSERT_TRUE(f.Lbl_Keys.Visible);
            const TRect note = box(f.Lbl_Keys);
            EXPECT_TRUE(apart(note, box(f.Lbl_Message)));
            EXPECT_TRUE(apart(note, box(f.Lbl_maker)));
            // Inside the title's playfield panel, left of the ranking.
            EXPECT_GE(note.Left, 0);
            EXPECT_LE(note.Bottom, f.Pnl_Canvas.Height);
            EXPECT_LE(note.Right, f.Pnl_Canvas.ClientWidth());
        }
}

TEST_F(KeyPresetGame, TheKeyCardTellsThePresetAndWhereItsKeysAct) {
    Make(Ijkl);
    const auto has = [](const std::vector<std::string>& lines, const std::string& part) {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    };
    TKeyCardFacts facts;
    facts.Keys = TKeyPreset::Ijkl;
    for (const TGameState screen : {gsPlaying, gsNameEntry})
        EXPECT_TRUE(has(KeyCardLines(screen, facts), "As the arrows, too\tI J K L")) << screen;
    EXPECT_FALSE(has(KeyCardLines(gsFailed, facts), "I J K L"));
    EXPECT_TRUE(has(KeyCardLines(gsTitle, facts), "Next key preset\tF2 (now IJKL)"));
    EXPECT_FALSE(has(KeyCardLines(gsPlaying, facts), "F2"));
    EXPECT_FALSE(has(KeyCardLines(gsPlaying, {}), "As the arrows"));
    // F2 with the card open: the card tells the new preset.
    game->Session().ToggleKeyCard();
    game->Session().KeyDown(vkF2, false, false);
    EXPECT_TRUE(has(Form().KeyCard, "(now Keypad)"));
}

} // namespace
} // namespace mirelvon::test
