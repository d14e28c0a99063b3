// The game's words for a screen reader: a whole run from the title to the
// ranking says each screen once, in the order the picture shows them, with
// the outcome's time and score, the run's place and the name letter by
// letter; the title names its mode, start stage and a key preset.
#include "session/SpokenWords.h"
#include "platform/headless/Headless.h"
#include "session/Session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirelvon::test {
namespace {

using headless::THeadlessGame;
using headless::THeadlessOptions;

// Every new sentence, as a page's live region would say it.
class Heard {
  public:
    explicit Heard(TSession& s) : s_(s) { Listen(); }
    void Listen() {
        const std::string words = s_.Words();
        if (Said.empty() || Said.back() != words) Said.push_back(words);
    }
    std::vector<std::string> Said;

  private:
    TSession& s_;
};

TEST(SpokenWords, ARunFromTheTitleToTheRankingSaysEachScreenOnce) {
    THeadlessGame g(THeadlessOptions{38});
    g.Store.Text = "[Basic]\r\nLastStage=2\r\nLastName=AB\r\n";
    ASSERT_TRUE(g.Start());
    TSession& s = g.Session();
    TForm_Game& form = s.Form();
    Heard heard(s);
    const auto press = [&](int key) {
        g.Press(key);
        heard.Listen();
    };
    // Steps until the start messages are over, listening after each.
    const auto pastStart = [&] {
        while (form.StartPhase != TStartPhase::None) {
            ASSERT_TRUE(g.Advance());
            heard.Listen();
        }
    };
    // Something in front of the dot, and the stage played until it meets it.
    const auto meet = [&](TColor c) {
        form.Canvas.SetPixel(form.CurPos.X + 1, form.CurPos.Y, c);
        for (int i = 0; i < 100 && s.State() == gsPlaying; ++i) {
            g.Advance();
            heard.Listen();
        }
    };

    press(vkDown);
    press(vkReturn);
    pastStart();
    for (int i = 0; i < 40; ++i) // some time off the clock
        g.Advance();
    meet(clLime);
    const std::string cleared = form.Lbl_Rest.Caption + ", " + form.Lbl_Score.Caption;
    press(vkReturn);
    pastStart();
    meet(clRed);
    const std::string failed = form.Lbl_Rest.Caption + ", " + form.Lbl_Score.Caption;
    press(vkEscape); // given up: its score takes the first place
    ASSERT_EQ(s.State(), gsNameEntry);
    press(vkRight);
    press(vkRight);
    press(vkDown); // the third place's blank becomes "!"
    press(vkReturn);
    press(vkRight);

    const std::vector<std::string> expected = {
        "Title: mode Normal, start stage 1. Return starts.",
        "Title: mode Cross, start stage 1. Return starts.",
        "Stage 1: Ready.",
        "Go!",
        "Goal! Stage 1 cleared. " + cleared + ". Return: next stage.",
        "Stage 2: Ready.",
        "Go!",
        "Failed at Stage 2. " + failed + ". Return retries, Esc gives up.",
        "Place 1 in the ranking. Name: A, B, space. Letter 1 is A.",
        "Place 1 in the ranking. Name: A, B, space. Letter 2 is B.",
        "Place 1 in the ranking. Name: A, B, space. Letter 3 is space.",
        "Place 1 in the ranking. Name: A, B, !. Letter 3 is !.",
        // The title keeps the run's last stage as its start stage.
        "Place 1 in the ranking is yours. Title: mode Cross, start stage 2. Return starts.",
        "Title: mode Cross, start stage 1. Return starts.",
    };
    EXPECT_EQ(heard.Said, expected);
    EXPECT_NE(cleared.find("Score "), std::string::npos);
    EXPECT_NE(failed, "Time 0.0, Score 0"); // the readouts, not a blank
}

TEST(SpokenWords, RunEndsAreSaidWithTheirPlaceOrItsAbsence) {
    const TNumberSeparators numbers;
    const struct {
        std::int32_t Score, RankIndex;
        bool Ranked;
        const char* Said;
    } cases[] = {
        {1577, 1, true, "Run over with 1,577 points: place 2 in the ranking."},
        {0, 5, true, "Run over with 0 points: no place in the ranking."},
        {900, 0, false, "Run over with 900 points, a challenge: no place in the ranking."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunEndWords(c.Score, c.RankIndex, c.Ranked, numbers), c.Said);
}

TEST(SpokenWords, TheTitleNamesAKeyPresetAndTheCardSaysItsLines) {
    THeadlessGame g(THeadlessOptions{38});
    ASSERT_TRUE(g.Start());
    TSession& s = g.Session();
    s.KeyDown(vkF2, false, false);
    EXPECT_EQ(s.Words(), "Title: mode Normal, start stage 1, keys WASD. Return starts.");
    s.ToggleKeyCard();
    const std::string card = s.Words();
    EXPECT_EQ(card.rfind("Keys. Start:Return. ", 0), 0u) << card;
    EXPECT_EQ(card.find('\t'), std::string::npos);
    s.ToggleKeyCard();
    // A run given up with nothing scored has no place, and says so.
    g.Press(vkReturn);
    s.Form().Canvas.SetPixel(s.Form().CurPos.X + 1, s.Form().CurPos.Y, clRed);
    ASSERT_TRUE(g.AdvanceWhile(gsPlaying));
    g.Press(vkEscape);
    EXPECT_EQ(s.Words(), "Run over with 0 points: no place in the ranking. Title: mode Normal, "
                         "start stage 1, keys WASD. Return starts.");
}

} // namespace
} // namespace mirelvon::test
