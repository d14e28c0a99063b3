// The ranking table: where an ended run goes, and how the five places show.
#include "records/Ranking.h"

#include "TestSupport.h"
#include "game/Form_Game.h"
#include "records/MemorySettingsStore.h"
#include "records/Variables.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace mirelvon {
namespace {

// Gives each test a fresh form built on fakes. The form works on settings_ itself, not on a copy:
// the tests write ranks there, call the form, and read the result back from the same place.
class Ranking : public ::testing::Test {
  protected:
    test::FakeClock clock_;
    test::ScriptedRandom random_{{}, true}; // the ranking draws nothing
    test::FixedPitchMeasurer measurer_;
    TMemorySettingsStore store_;
    TGameSettings settings_;
    // Stays last: members are constructed in the order they are declared and destroyed in reverse,
    // so everything handed to the form is built before it and outlives it.
    TForm_Game form_{clock_, random_, measurer_, store_, settings_};
};

// A score goes in above the first entry strictly lower than it, the rest move down one and the
// fifth drops out. With 900, 800, 700, 300, 100, a score of 500 lands at index 3, 300 moves to
// index 4 and 100 is lost. RankIndex counts from 0, and 5 means no place.
TEST_F(Ranking, InsertScoreTakesThePlaceOfTheFirstLowerEntry) {
    using Table = std::array<std::int32_t, 5>;
    using Names = std::array<const char*, 5>;
    const Table zeros{0, 0, 0, 0, 0};
    const Table some{900, 800, 700, 300, 100};
    const struct {
        Table Before;
        std::int32_t Score;
        std::int32_t RankIndex;
        Table After;
        Names NamesAfter; // the old entries are named A to E
    } cases[] = {
        {zeros, 1, 0, {1, 0, 0, 0, 0}, {"", "A", "B", "C", "D"}},
        {zeros, 0, 5, zeros, {"A", "B", "C", "D", "E"}}, // zero does not rank
        {zeros, -5, 5, zeros, {"A", "B", "C", "D", "E"}},
        {some, 901, 0, {901, 900, 800, 700, 300}, {"", "A", "B", "C", "D"}},
        {some, 500, 3, {900, 800, 700, 500, 300}, {"A", "B", "C", "", "D"}},
        {some,
         700,
         3,
         {900, 800, 700, 700, 300},
         {"A", "B", "C", "", "D"}}, // an equal score goes below
        {some, 101, 4, {900, 800, 700, 300, 101}, {"A", "B", "C", "D", ""}},
        {some, 100, 5, some, {"A", "B", "C", "D", "E"}}, // equal to the fifth: no place
    };
    for (const auto& c : cases) {
        // InsertScore changes the table, so it is refilled for each case. The filler's stages and
        // mode, 1, 1 and 0, differ from the run's values below, which shows that a new entry takes
        // its fields from the form.
        for (std::size_t i = 0; i < RankCount; ++i)
            settings_.Records.ScoreRanks[i] = {c.Before[i],
                                               std::string(1, static_cast<char>('A' + i)), 1, 1, 0};
        form_.Score = c.Score;
        form_.RunStartStage = 4;
        form_.RunLastStage = 17;
        form_.Mode = mdCross;
        // Neither a place nor the 5 for no place, so InsertScore has to set the index even when
        // the score does not rank.
        form_.RankIndex = -1;
        form_.InsertScore();
        EXPECT_EQ(form_.RankIndex, c.RankIndex) << c.Score;
        for (std::size_t i = 0; i < RankCount; ++i) {
            EXPECT_EQ(settings_.Records.ScoreRanks[i].Score, c.After[i])
                << c.Score << " place " << i;
            EXPECT_EQ(settings_.Records.ScoreRanks[i].Name, c.NamesAfter[i])
                << c.Score << " place " << i;
        }
        // Index 5 would read past the table's last entry.
        if (c.RankIndex < 5) {
            EXPECT_EQ(settings_.Records.ScoreRanks[static_cast<std::size_t>(c.RankIndex)],
                      (TScoreRank{c.Score, "", 4, 17, mdCross}));
        }
    }
}

TEST(RankingLine, FormatsPlaceNameStagesModeAndScore) {
    // The name is right-aligned to three, each stage number to two, and the score to ten after
    // three spaces. An ordinary entry thus gives two lines of 13 characters: 15,234 has six, so
    // seven spaces precede it. Modes 0 to 4 show as N, C, M, B and R.
    const struct {
        std::int32_t N;
        TScoreRank Entry;
        const char* Line;
    } cases[] = {
        {1, {15234, "ABC", 1, 12, 2}, "1 ABC  1-12 M\r\n       15,234"},
        {1, {}, "1      1- 1 N\r\n            0"},
        {5, {7, "A", 3, 3, 1}, "5   A  3- 3 C\r\n            7"},
        {2, {-1234, "", 1, 1, 3}, "2      1- 1 B\r\n       -1,234"},
        {3, {1, "XY", 1, 1, 4}, "3  XY  1- 1 R\r\n            1"},
        {3, {1, "XYZ", 1, 1, 7}, "3 XYZ  1- 1 \r\n            1"}, // no letter for an unknown mode
        {3, {1, "XYZ", 1, 1, -1}, "3 XYZ  1- 1 \r\n            1"},
        // Longer values are not cut; names are counted in bytes.
        {4,
         {2147483647, "\x82\x6c\x82\x72", 100, 100, 0},
         "4 \x82\x6c\x82\x72 100-100 N\r\n   2,147,483,647"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatRankLine(c.N, c.Entry), c.Line) << c.Line;
}

TEST_F(Ranking, ShowRankingFillsTheFiveLinesInBlackWithAccelerators) {
    settings_.Records.ScoreRanks[0] = {15234, "A&B", 1, 12, 2};
    settings_.Records.ScoreRanks[1] = {10, "&&", 1, 1, 0};
    settings_.Records.ScoreRanks[2] = {9, "\x82\x6c\x82\x72", 1, 1, 0}; // "ＭＳ"
    // The wrong colour and the hidden panel are set on purpose, so that ShowRanking has to put
    // both right.
    form_.Lbl_Rank3.Font.Color = clRed;
    form_.Pnl_Rank.Visible = false;
    form_.ShowRanking();

    EXPECT_TRUE(form_.Pnl_Rank.Visible);
    EXPECT_EQ(form_.Pnl_Rank.Left, FormClientWidth - RankPanelWidth);
    // "&" hides itself and underlines the next character; "&&" shows one "&".
    EXPECT_EQ(form_.Lbl_Rank1.ShownText(), "1 AB  1-12 M\r\n       15,234");
    // Counted in the shown text: in "1 AB" the B stands at index 3.
    EXPECT_EQ(ResolveAccel(form_.Lbl_Rank1.Caption).Underline, std::vector<std::size_t>{3});
    // Padding counts both ampersands of the stored name, so the shown line comes out one character
    // short.
    EXPECT_EQ(form_.Lbl_Rank2.ShownText(), "2  &  1- 1 N\r\n           10");
    // The stored name is four bytes, already over the width of three, so it gets no padding
    // although only two characters show.
    EXPECT_EQ(form_.Lbl_Rank3.Caption, "3 \uFF2D\uFF33  1- 1 N\r\n            9");
    EXPECT_EQ(form_.Lbl_Rank5.Caption, "5      1- 1 N\r\n            0");
    for (std::int32_t n = 1; n <= 5; ++n)
        EXPECT_EQ(form_.FindRankLabel(n)->Font.Color, clBlack) << n;
    // The label sizes itself to the shown text: 13 characters of 10 pixels, two lines.
    EXPECT_EQ(form_.Lbl_Rank1.Width, 130);
    // The hidden "&" leaves the first line at 12 characters, so the width of 130 comes from the
    // score line.
    EXPECT_EQ(form_.Lbl_Rank1.Height, 40);
}

} // namespace
} // namespace mirelvon
