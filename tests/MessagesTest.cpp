// The message block over the playfield, the header readouts and the number
// format they use.
#include "GameFixture.h"
#include "core/NumberFormat.h"

namespace mirelvon::test {
namespace {

// Pins number formatting by comparing whole strings, then checks the label text and layout of a
// running form. The form tests set a field such as Score or RestTime, call the matching Show
// method and read the label's caption. The layout tests do pixel arithmetic from character widths
// and line heights, so their numbers hold only for the fixture's measurer.
TEST(NumberFormat, GroupsThousandsRoundsAndPads) {
    struct Case {
        double value;
        int decimals, width;
        const char* text;
    };
    // Halves round away from zero, so 2.5 gives "3", and a value that rounds to zero loses its
    // sign, so -0.04 gives "0.0". Width is a minimum filled with spaces on the left: 1234567890 at
    // width 5 keeps all its digits.
    const Case cases[] = {
        {12345, 0, 0, "12,345"},
        {-1234567, 0, 0, "-1,234,567"},
        {0, 0, 0, "0"},
        {999, 0, 0, "999"},
        {1000, 0, 0, "1,000"},
        {15234, 0, 10, "    15,234"},
        {0, 0, 10, "         0"},
        {-5, 0, 4, "  -5"},
        {1234567890, 0, 5, "1,234,567,890"},
        {59.9, 1, 0, "59.9"},
        {59.95, 1, 0, "60.0"},
        {0.05, 1, 0, "0.1"},
        {-0.04, 1, 0, "0.0"},
        {1234.5, 1, 0, "1,234.5"},
        {2.5, 0, 0, "3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatN(c.value, c.decimals, c.width), c.text) << c.value;
    // The magnitude of INT64_MIN is one more than INT64_MAX, so a formatter that simply negated
    // the value would overflow here.
    EXPECT_EQ(FormatN(std::int64_t{INT64_MIN}), "-9,223,372,036,854,775,808");
}

TEST(NumberFormat, FollowsTheSeparatorsGiven) {
    const TNumberSeparators german{".", ","};
    EXPECT_EQ(FormatN(std::int64_t{1234567}, 0, 0, german), "1.234.567");
    // 1234.25 is exact in binary, so this is a true tie; rounding half to even would give 1.234,2.
    EXPECT_EQ(FormatN(1234.25, 1, 0, german), "1.234,3");
}

using Messages = GameFixture;

// A game writes its numbers as its player's locale does; a game beside it
// keeps its own.
TEST_F(Messages, TheReadoutsFollowTheGamesSeparators) {
    TGameSettings otherSettings;
    TForm_Game other(clock, *random, measurer, store, otherSettings);
    other.FormCreate();
    // Only one form is changed, and both are redrawn afterwards, so separators kept in shared
    // state would show up in the other form's captions.
    form->Numbers = {".", ","};
    for (TForm_Game* f : {form.get(), &other}) {
        f->Score = 1234567;
        f->RestTime = 59'950;
        f->ShowScore();
        f->ShowRestTime();
    }
    EXPECT_EQ(form->Lbl_Score.Caption, "Score 1.234.567");
    EXPECT_EQ(form->Lbl_Rest.Caption, "Time 60,0");
    EXPECT_EQ(other.Lbl_Score.Caption, "Score 1,234,567");
    EXPECT_EQ(other.Lbl_Rest.Caption, "Time 60.0");
}

TEST_F(Messages, TheTitleBlockIsCentredWithABlankFirstLine) {
    // On the title the playfield panel is 340 wide beside the ranking.
    EXPECT_EQ(form->Pnl_Canvas.ClientWidth(), 340);
    const TLabel& l = form->Lbl_Message;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the later lines open.
    EXPECT_EQ(l.Caption.rfind("\r\nMirelvon for Windows\r\n     Mode = Normal\r\n\r\n", 0), 0u);
    // Eight lines of height 24, the widest line "StageSelect - ←,→" (17 characters of 12).
    EXPECT_EQ(l.Height, 8 * 24);
    EXPECT_EQ(l.Width, 20 * 12); // "Mirelvon for Windows"
    // With a width of 240 this gives 50; the top below is (280 - 192) / 3, which integer division
    // cuts to 29.
    EXPECT_EQ(l.Left, (340 - l.Width) / 2);
    EXPECT_EQ(l.Top, (280 - l.Height) / 3);
    EXPECT_TRUE(l.Visible);
}

TEST_F(Messages, OneEmptyLineLeavesAVisibleBlankBlock) {
    form->ShowMessageLines({""});
    EXPECT_EQ(Message(), "\r\n");
    EXPECT_TRUE(form->Lbl_Message.Visible);
    // An empty list hides the label, while a list holding one empty string still shows it.
    form->ShowMessageLines(std::vector<std::string>{});
    EXPECT_FALSE(form->Lbl_Message.Visible);
}

TEST_F(Messages, ReadoutsShowStageScoreAndTime) {
    struct Case {
        std::int32_t restTime;
        const char* caption;
    };
    // RestTime is in milliseconds and shown in seconds: -50 is -0.05 and rounds to -0.1, but -20
    // is -0.02 and rounds to an unsigned 0.0.
    for (const Case c :
         {Case{60000, "Time 60.0"}, Case{59900, "Time 59.9"}, Case{59950, "Time 60.0"},
          Case{0, "Time 0.0"}, Case{-50, "Time -0.1"}, Case{-20, "Time 0.0"}}) {
        form->RestTime = c.restTime;
        form->ShowRestTime();
        EXPECT_EQ(form->Lbl_Rest.Caption, c.caption);
    }
    form->Score = 12345;
    form->ShowScore();
    EXPECT_EQ(form->Lbl_Score.Caption, "Score 12,345");
    form->Stage = 42;
    form->ShowStage();
    EXPECT_EQ(form->Lbl_Stage.Caption, "Stage 42");
    form->ShowMode();
    EXPECT_EQ(form->Lbl_Mode.Caption, "");
}

TEST_F(Messages, AFreshStartShowsStageOneTimeZeroAndScoreZero) {
    EXPECT_EQ(form->Lbl_Stage.Caption, "Stage 1");
    EXPECT_EQ(form->Lbl_Rest.Caption, "Time 0.0");
    EXPECT_EQ(form->Lbl_Score.Caption, "Score 0");
    EXPECT_EQ(form->ClientWidth, 540);
    EXPECT_EQ(form->ClientHeight, 321);
    // The ranking lines are stacked 2.2 line heights apart.
    const std::int32_t tops[] = {40, 84, 128, 172, 216};
    // Rank labels are numbered from 1 and the array from 0; each top is 40 + 44 * (n - 1).
    for (std::int32_t n = 1; n <= 5; ++n)
        EXPECT_EQ(form->FindRankLabel(n)->Top, tops[n - 1]);
}

} // namespace
} // namespace mirelvon::test
