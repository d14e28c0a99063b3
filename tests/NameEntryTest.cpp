// Name entry: the panel's layout, the caret, the character cycle from space
// to "Z", and storing the name.
#include "TestSupport.h"
#include "game/Form_Game.h"
#include "records/MemorySettingsStore.h"
#include "records/Variables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirelvon {
namespace {

class NameEntry : public ::testing::Test {
  protected:
    // Each case of a table begins with a first start's settings.
    void SetUp() override { settings_ = TGameSettings{}; }

    // A run of 1234 points that takes place 2 (RankIndex 1).
    void EnterAfterRun(const std::string& lastName) {
        settings_.Records.LastName = lastName;
        settings_.Records.ScoreRanks[0].Score = 5000;
        form_.Score = 1234;
        form_.RunStartStage = 2;
        form_.RunLastStage = 9;
        form_.Mode = mdMaze;
        form_.InsertScore();
        ASSERT_EQ(form_.RankIndex, 1);
        form_.BeginNameEntry();
    }
    void Press(const std::vector<int>& keys) {
        for (int k : keys)
            form_.NameEntryKey(k);
    }

    test::FakeClock clock_;
    test::ScriptedRandom random_{{}, true};
    test::FixedPitchMeasurer measurer_;
    TMemorySettingsStore store_;
    TGameSettings settings_;
    TForm_Game form_{clock_, random_, measurer_, store_, settings_};
};

TEST_F(NameEntry, BeginLaysOutThePanelAndMarksTheNewEntry) {
    form_.Lbl_Rank1.Font.Color = clRed; // left over from an earlier run
    EnterAfterRun("AAA");
    EXPECT_EQ(form_.GameState, gsNameEntry);
    EXPECT_EQ(form_.NameCursor, 1);
    EXPECT_FALSE(form_.Pnl_Canvas.Visible);
    EXPECT_FALSE(form_.Img_Canvas.Visible);
    EXPECT_TRUE(form_.Pnl_Name.Visible);
    EXPECT_TRUE(form_.Pnl_Rank.Visible);

    // Font height 24 in the fixed-pitch measurer: 12 pixels a character, 24 a line.
    const struct {
        const TLabel& Label;
        std::int32_t Left, Top;
        std::string Caption;
    } labels[] = {
        {form_.Lbl_Head, 16, 16, "NameEntry"},
        {form_.Lbl_Rank, 24, 48, "Rank 2"},
        {form_.Lbl_Name, 24 + 72 + 16, 48, "AAA"},
        {form_.Lbl_NamePos, 112, 72, "^"},
        {form_.Lbl_NameMes, 24, 96,
         "Enter  - Return\r\nMove   - \u2190,\u2192\r\nSelect - \u2191,\u2193"},
    };
    for (const auto& l : labels) {
        EXPECT_EQ(l.Label.Left, l.Left) << l.Label.Name;
        EXPECT_EQ(l.Label.Top, l.Top) << l.Label.Name;
        EXPECT_EQ(l.Label.Caption, l.Caption) << l.Label.Name;
    }
    // The new entry, still nameless, in red; the others black.
    EXPECT_EQ(form_.Lbl_Rank2.Caption, "2      2- 9 M\r\n        1,234");
    for (std::int32_t n = 1; n <= 5; ++n)
        EXPECT_EQ(form_.FindRankLabel(n)->Font.Color, n == 2 ? clRed : clBlack) << n;
}

TEST_F(NameEntry, KeysMoveTheCaretAndCycleTheCharacter) {
    const int L = vkLeft, R = vkRight, U = vkUp, D = vkDown;
    const struct {
        std::string LastName;
        std::vector<int> Keys;
        std::string Name;
        std::int32_t Cursor;
        const char* Caret;
    } cases[] = {
        {"AAA", {U}, "@AA", 1, "^"},
        {"AAA", {D}, "BAA", 1, "^"},
        {"AAA", {L}, "AAA", 1, "^  "}, // stays, but the caret is set anew
        {"AAA", {R, R, R}, "AAA", 3, "  ^"},
        {"AAA", {R, R, R, L}, "AAA", 2, " ^ "},
        {"A A", {R, U}, "AZA", 2, " ^ "}, // space wraps back to "Z"
        {"AZA", {R, D}, "A A", 2, " ^ "}, // "Z" wraps on to space
        {"aAA", {D}, " AA", 1, "^"},      // lowercase from the file
        {"aAA", {U}, "`AA", 1, "^"},
        {"AAA", std::vector<int>(59, D), "AAA", 1, "^"}, // the cycle has 59 characters
        {"AAA", {vkEscape, vkReturn + 1, 0}, "AAA", 1, "^"},
        // A shorter name is padded, so every place has a character to change.
        {"AB", {R, R, U}, "ABZ", 3, "  ^"},
        {"", {D, R, U}, "!Z ", 2, " ^ "},
    };
    for (const auto& c : cases) {
        SetUp();
        EnterAfterRun(c.LastName);
        Press(c.Keys);
        EXPECT_EQ(form_.EditName, c.Name) << c.LastName << " " << c.Keys.size();
        EXPECT_EQ(form_.Lbl_Name.Caption, c.Name) << c.LastName;
        EXPECT_EQ(form_.NameCursor, c.Cursor) << c.LastName;
        EXPECT_EQ(form_.Lbl_NamePos.Caption, c.Caret) << c.LastName;
        EXPECT_EQ(form_.GameState, gsNameEntry);
    }
}

TEST_F(NameEntry, ReturnStoresTheNameAndGoesToTheTitle) {
    const int R = vkRight, U = vkUp, D = vkDown;
    const struct {
        std::string LastName;
        std::vector<int> Keys;
        std::string Stored;
    } cases[] = {
        {"AAA", {D}, "BAA"},
        {"AAA", {}, "AAA"}, // no edit: the offered name unchanged
        {"AB", {}, "AB"},   // unchanged, not padded
        {"", {}, ""},
        {"AB", {R, R, U}, "ABZ"},
        {"", {U}, "Z"},
        {"", {R, U}, " Z"},
        {"AAZ", {R, R, D}, "AA "}, // a blank typed at the end of a full name
                                   // stays
        {"A&B", {}, "A&B"},
    };
    for (const auto& c : cases) {
        SetUp();
        EnterAfterRun(c.LastName);
        Press(c.Keys);
        form_.NameEntryKey(vkReturn);
        EXPECT_EQ(settings_.Records.LastName, c.Stored) << c.LastName;
        EXPECT_EQ(settings_.Records.ScoreRanks[1], (TScoreRank{1234, c.Stored, 2, 9, mdMaze}))
            << c.LastName;
        EXPECT_EQ(settings_.Records.ScoreRanks[0].Score, 5000);
        EXPECT_EQ(form_.GameState, gsTitle);
        EXPECT_FALSE(form_.Pnl_Name.Visible);
        EXPECT_EQ(form_.Lbl_Rank2.Font.Color, clBlack);
    }
    EXPECT_EQ(form_.Lbl_Rank2.ShownText(),
              "2 AB  2- 9 M\r\n        1,234"); // "A&B" of the last case
}

} // namespace
} // namespace mirelvon
