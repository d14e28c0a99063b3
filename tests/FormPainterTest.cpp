// The window drawn without a window: the form painted into its frame with
// block glyphs, every pixel checked against a plain picture of what the
// model says (panels, bevels, the playfield, label text as blocks), plus the
// rounding of tinted glyphs and the rectangles an update repaints.
#include "game/FormPainter.h"
#include "GameFixture.h"
#include "TestSupport.h"
#include "core/GlyphCache.h"
#include "game/Form_Game.h"
#include "records/Variables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>
#include <string>

namespace mirelvon {
namespace {

// Every character is a block: |height| / 2 wide with one blank column on
// its right, from row 1 down to four rows above the cell's bottom; the
// baseline (ascent) sits there, so the underline row below it is blank in
// every glyph. A full stop covers its block half, a space is blank.
class BlockGlyphs final : public IGlyphSource {
  public:
    std::int32_t LineHeight(std::int32_t h) const override { return std::abs(h); }
    std::int32_t Ascent(std::int32_t h) const override { return std::abs(h) - 4; }
    TGlyphImage Glyph(std::int32_t h, char32_t c) const override {
        ++Asked[{h, c}];
        TGlyphImage g;
        g.Advance = std::abs(h) / 2;
        if (c == U' ') return g;
        g.Width = g.Advance;
        g.Height = std::abs(h);
        g.Coverage.assign(static_cast<std::size_t>(g.Width) * g.Height, 0);
        for (std::int32_t y = 1; y < g.Height - 4; ++y)
            for (std::int32_t x = 0; x < g.Width - 1; ++x)
                g.Coverage[static_cast<std::size_t>(y) * g.Width + x] = c == U'.' ? 128 : 255;
        return g;
    }
    mutable std::map<std::pair<std::int32_t, char32_t>, int> Asked;
};

// The picture the model describes, painted the plain way: the whole form at
// once, panels in order, then every label's characters as blocks.
TFrame PlainPicture(const TForm_Game& form) {
    TFrame f;
    f.Width = form.ClientWidth;
    f.Height = form.ClientHeight;
    f.Pixels.assign(static_cast<std::size_t>(f.Width) * f.Height, clBtnFace);
    auto put = [&](std::int32_t x, std::int32_t y, TColor c) {
        if (x >= 0 && y >= 0 && x < f.Width && y < f.Height)
            f.Pixels[static_cast<std::size_t>(y) * f.Width + x] = c;
    };
    auto fill = [&](std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h, TColor c) {
        for (std::int32_t y = t; y < t + h; ++y)
            for (std::int32_t x = l; x < l + w; ++x)
                put(x, y, c);
    };
    for (const TPanel* p : {&form.Pnl_Head, &form.Pnl_Canvas, &form.Pnl_Name, &form.Pnl_Rank}) {
        if (!p->Visible) continue;
        fill(p->Left, p->Top, p->Width, p->Height, p->Color);
        if (p == &form.Pnl_Canvas && form.Img_Canvas.Visible)
            for (std::int32_t y = 0; y < form.Canvas.Height(); ++y)
                for (std::int32_t x = 0; x < form.Canvas.Width(); ++x)
                    put(p->Left + x, p->Top + y, form.Canvas.PixelAt(x, y));
        if (p->RaisedBevel) {
            fill(p->Left, p->Top, p->Width, 1, clBtnHighlight);
            fill(p->Left, p->Top, 1, p->Height, clBtnHighlight);
            fill(p->Left, p->Top + p->Height - 1, p->Width, 1, clBtnShadow);
            fill(p->Left + p->Width - 1, p->Top, 1, p->Height, clBtnShadow);
        }
    }
    for (const auto& [label, panel] : LabelsOf(form)) {
        if (!label->Visible || !panel->Visible) continue;
        const std::int32_t h = std::abs(label->Font.Height), adv = h / 2;
        const TColor ink = label->Font.Color;
        std::int32_t row = 0, col = 0;
        const std::int32_t left = panel->Left + label->Left, top = panel->Top + label->Top;
        // The characters of each line, and which one an "&" marks.
        std::vector<std::vector<std::pair<char32_t, bool>>> lines(1);
        const std::string& text = label->Caption;
        for (std::size_t i = 0; i < text.size();) {
            if (text.compare(i, 2, "\r\n") == 0) {
                lines.emplace_back();
                i += 2;
                continue;
            }
            bool marked = false;
            if (label->ShowAccelChar && text[i] == '&') {
                if (++i == text.size()) break;
                marked = text[i] != '&';
            }
            lines.back().push_back({NextChar(text, i), marked});
        }
        for (const auto& line : lines) {
            const std::int32_t y = top + row * h;
            const std::int32_t x0 = label->Alignment == TAlignment::Right
                                        ? left + label->Width - adv * std::int32_t(line.size())
                                        : left;
            col = 0;
            for (const auto& [c, marked] : line) {
                const std::int32_t x = x0 + col * adv;
                if (c != U' ')
                    for (std::int32_t yy = y + 1; yy < y + h - 4; ++yy)
                        for (std::int32_t xx = x; xx < x + adv - 1; ++xx) {
                            const TColor under = f.PixelAt(xx, yy);
                            put(xx, yy, c == U'.' ? BlendGlyph(under, ink, 128) : ink);
                        }
                if (marked) fill(x, y + h - 3, adv, 1, ink);
                ++col;
            }
            ++row;
        }
    }
    return f;
}

// Where two frames differ: the count and the first few places.
std::string Differences(const TFrame& got, const TFrame& want) {
    if (got.Width != want.Width || got.Height != want.Height) return "frame sizes differ";
    std::ostringstream out;
    int n = 0;
    for (std::int32_t y = 0; y < got.Height; ++y)
        for (std::int32_t x = 0; x < got.Width; ++x)
            if (got.PixelAt(x, y) != want.PixelAt(x, y) && ++n <= 5)
                out << std::hex << " (" << std::dec << x << ", " << y << "): " << std::hex
                    << got.PixelAt(x, y) << " instead of " << want.PixelAt(x, y) << ";";
    if (n == 0) return "";
    return std::to_string(n) + " pixels differ:" + out.str();
}

// The form as the game starts it, with a ranking whose names hold "&" (one
// marking the next letter, one doubled) and a last name with one, sized and
// painted with block glyphs.
class FormPainter : public test::GameFixture {
  protected:
    ITextMeasurer& Measurer() override { return cache; }
    void SetUp() override {
        store.Text =
            "[Basic]\r\nLastName=A&C\r\n"
            "[Score0]\r\nScore=1234567\r\nName=A&B\r\nStartStage=3\r\nLastStage=9\r\n"
            "Mode=2\r\n"
            "[Score1]\r\nScore=800\r\nName=&&\r\nStartStage=1\r\nLastStage=2\r\nMode=0\r\n";
        GameFixture::SetUp();
    }
    // Pixels of one colour in a box of the frame.
    int Count(const TFrame& f, std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h,
              TColor c) {
        int n = 0;
        for (std::int32_t y = t; y < t + h; ++y)
            for (std::int32_t x = l; x < l + w; ++x)
                n += f.PixelAt(x, y) == c;
        return n;
    }

    BlockGlyphs glyphs;
    TGlyphCache cache{glyphs};
};

TEST(BlendGlyph, RoundsAsTheSdlSoftwareRendererBlendsATintedWhiteGlyph) {
    // Read back from SDL 2.26's software renderer: a white glyph pixel of
    // this alpha, colour-modulated to the ink, blended over the colour under.
    const struct {
        TColor Under, Ink;
        std::uint32_t Coverage;
        TColor Sdl;
    } cases[] = {{0xF0F0F0, 0x000000, 100, 0x919191}, {0xFFFFFF, 0x0000FF, 77, 0xB2B2FF},
                 {0xFF0000, 0x0000FF, 200, 0x3700C8}, {0x00FF00, 0xFF0000, 1, 0x01FE00},
                 {0x000000, 0x0000FF, 254, 0x0000FE}, {0xF0F0F0, 0xFF0000, 128, 0xF77777},
                 {0xFFFFFF, 0x000000, 255, 0x000000}, {0xF0F0F0, 0x0000FF, 0, 0xF0F0F0}};
    for (const auto& c : cases)
        EXPECT_EQ(BlendGlyph(c.Under, c.Ink, c.Coverage), c.Sdl)
            << std::hex << c.Under << " " << c.Ink << " " << std::dec << c.Coverage;
}

// Each screen on a form of its own, painted whole in one update.
enum class Screen { Title, Ready, Failure, NameEntry };
std::string ScreenName(Screen s) {
    switch (s) {
    case Screen::Title:
        return "Title";
    case Screen::Ready:
        return "Ready";
    case Screen::Failure:
        return "Failure";
    case Screen::NameEntry:
        return "NameEntry";
    }
    return "?";
}
void PrintTo(Screen s, std::ostream* os) {
    *os << ScreenName(s);
}

class EveryScreen : public FormPainter, public ::testing::WithParamInterface<Screen> {
  protected:
    void Reach(Screen s) {
        switch (s) {
        case Screen::Title:
            break;
        case Screen::Ready:
            Key(vkReturn);
            break;
        case Screen::Failure: // a trail up into the top wall
            Key(vkReturn);
            Keys(vkUp, 10);
            RunUntilStageEnds();
            ASSERT_EQ(form->GameState, gsFailed);
            break;
        case Screen::NameEntry:
            form->Score = 1000;
            form->EndRun();
            ASSERT_EQ(form->GameState, gsNameEntry);
            break;
        }
    }
};

TEST_P(EveryScreen, IsThePlainPictureOfTheModel) {
    Reach(GetParam());
    TFormPainter painter(cache);
    const std::vector<TRect> painted = painter.Update(*form);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0], (TRect{0, 0, 540, 321}));
    EXPECT_EQ(Differences(painter.Frame(), PlainPicture(*form)), "");
}

INSTANTIATE_TEST_SUITE_P(FormPainter, EveryScreen,
                         ::testing::Values(Screen::Title, Screen::Ready, Screen::Failure,
                                           Screen::NameEntry),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             return ScreenName(info.param);
                         });

TEST_F(FormPainter, TitleBevelsReadoutsAndTheAmpersandUnderline) {
    TFormPainter painter(cache);
    painter.Update(*form);
    const TFrame& f = painter.Frame();
    // The header's raised bevel: light top and left, dark bottom and right,
    // the dark edges drawn last so they hold the corners they share.
    EXPECT_EQ(Count(f, 0, 0, 539, 1, clBtnHighlight), 539);
    EXPECT_EQ(Count(f, 0, 0, 1, 40, clBtnHighlight), 40);
    EXPECT_EQ(Count(f, 0, 40, 540, 1, clBtnShadow), 540);
    EXPECT_EQ(Count(f, 539, 0, 1, 41, clBtnShadow), 41);
    // "Stage 1" in black blocks at (8, 8), 10 pixels a character, the space blank.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Count(f, 8 + 10 * i, 9, 9, 15, clBlack), i == 5 ? 0 : 135) << "character " << i;
    EXPECT_EQ(Count(f, 17, 9, 1, 15, clBtnFace), 15); // the blank column between characters
    // The ranking panel: 200 wide on the right, bevelled, the playfield panel
    // beside it shows its face (no picture on the title).
    EXPECT_EQ(Count(f, 340, 41, 1, 279, clBtnHighlight), 279);
    EXPECT_EQ(Count(f, 539, 41, 1, 280, clBtnShadow), 280);
    EXPECT_EQ(Count(f, 0, 41, 340, 280, clWhite), 0);
    // Lbl_Rank1 shows "1 AB  3- 9 M": the "&" is gone and B (the fourth
    // character) is underlined one row below the baseline, across its advance.
    const TLabel& l = form->Lbl_Rank1;
    const std::int32_t x = 340 + l.Left, y = 41 + l.Top;
    EXPECT_EQ(Count(f, x + 20, y + 1, 9, 15, clBlack), 135); // A
    EXPECT_EQ(Count(f, x + 30, y + 1, 9, 15, clBlack), 135); // B
    EXPECT_EQ(Count(f, x + 40, y + 1, 10, 15, clBlack), 0);  // a space where "&" was not drawn
    EXPECT_EQ(Count(f, x, y + 17, l.Width, 1, clBlack), 10);
    EXPECT_EQ(Count(f, x + 30, y + 17, 10, 1, clBlack), 10);
    // "&&" is one "&" and nothing underlined.
    const TLabel& l2 = form->Lbl_Rank2;
    EXPECT_EQ(Count(f, 340 + l2.Left, 41 + l2.Top + 17, l2.Width, 1, clBlack), 0);
}

// A watch's word sits in the header's free space, where the mode label
// stands blank, between the stage and the time: in blue blocks of the
// header's font, covering none of the readouts, and gone when cleared.
TEST_F(FormPainter, TheHeadersMarkFillsOnlyItsFreeSpace) {
    form->FormKeyDown(vkReturn); // a stage: the readouts all show
    TFormPainter painter(cache);
    painter.Update(*form);
    const TFrame plain = painter.Frame();
    painter.SetHeaderMark("Watching");
    EXPECT_FALSE(painter.Update(*form).empty());
    const TFrame& f = painter.Frame();
    // Eight blocks of 10 pixels from x = 104 (the mode label's place).
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Count(f, 104 + 10 * i, 9, 9, 15, clBlue), 135) << "character " << i;
    // Everything else is as it was: the stage's number ends before it and
    // the time starts after it.
    for (std::int32_t y = 0; y < f.Height; ++y)
        for (std::int32_t x = 0; x < f.Width; ++x)
            if (x < 104 || x >= 184 || y < 9 || y >= 24) {
                ASSERT_EQ(f.PixelAt(x, y), plain.PixelAt(x, y)) << x << ", " << y;
            }
    EXPECT_EQ(Count(f, 0, 0, 104, 41, clBlue), 0);
    EXPECT_EQ(Count(f, 224, 0, 316, 41, clBlue), 0);
    painter.SetHeaderMark("");
    painter.Update(*form);
    EXPECT_EQ(Differences(painter.Frame(), plain), "");
}

TEST_F(FormPainter, MessageOverThePlayfieldLetsItShowThrough) {
    form->FormKeyDown(vkReturn);
    TFormPainter painter(cache);
    painter.Update(*form);
    const TFrame& f = painter.Frame();
    const TLabel& m = form->Lbl_Message; // "Ready" below a blank line, font 24 in blue
    const std::int32_t x = m.Left, y = 41 + m.Top + 24;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Count(f, x + 12 * i, y + 1, 11, 19, clBlue), 11 * 19) << "character " << i;
    // Between and around the blocks the playfield shows, not a label face.
    for (const auto& [px, py] : {std::pair{x + 11, y + 5}, {x, y}, {x + 30, y - 10}, {x, y + 22}})
        EXPECT_EQ(f.PixelAt(px, py), form->Canvas.PixelAt(px, py - 41)) << px << ", " << py;
    EXPECT_EQ(Count(f, 0, 41, 540, 280, clBtnFace), 0);
}

TEST_F(FormPainter, NameEntryShowsTheNameAsTypedAndTheNewLineInRed) {
    form->Score = 1000; // between the two read entries: place 2
    form->EndRun();
    ASSERT_EQ(form->GameState, gsNameEntry);
    ASSERT_EQ(form->RankIndex, 1);
    TFormPainter painter(cache);
    painter.Update(*form);
    const TFrame& f = painter.Frame();
    // Lbl_Name "A&C": three blue blocks, the "&" among them, nothing underlined.
    const TLabel& n = form->Lbl_Name;
    const std::int32_t x = n.Left, y = 41 + n.Top;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Count(f, x + 12 * i, y + 1, 11, 19, clBlue), 11 * 19) << "character " << i;
    EXPECT_EQ(Count(f, x, y + 21, n.Width, 1, clBlue), 0);
    // The new entry's line is red, the others black.
    auto inkOf = [&](const TLabel& l) {
        const std::int32_t lx = 340 + l.Left, ly = 41 + l.Top;
        return std::pair{Count(f, lx, ly, l.Width, l.Height, clRed),
                         Count(f, lx, ly, l.Width, l.Height, clBlack)};
    };
    EXPECT_GT(inkOf(form->Lbl_Rank2).first, 0);
    EXPECT_EQ(inkOf(form->Lbl_Rank2).second, 0);
    EXPECT_EQ(inkOf(form->Lbl_Rank1).first, 0);
    EXPECT_GT(inkOf(form->Lbl_Rank1).second, 0);
}

TEST_F(FormPainter, AnUpdateRepaintsOnlyWhatChanged) {
    TFormPainter painter(cache);
    form->FormKeyDown(vkReturn);
    painter.Update(*form);
    EXPECT_TRUE(painter.Update(*form).empty()) << "nothing changed";
    Run(1501); // through "Ready" and "Go!"
    painter.Update(*form);
    for (int tick = 0; tick < 4; ++tick) {
        const TFrame before = painter.Frame();
        const std::string time = form->Lbl_Rest.Caption;
        Run(51);
        const std::vector<TRect> painted = painter.Update(*form);
        SCOPED_TRACE("tick " + std::to_string(tick));
        // The time readout (grown by the glyph margin) and the trail's new pixel.
        const TLabel& t = form->Lbl_Rest;
        const TRect readout{t.Left - 2, t.Top - 2, t.Left + t.Width + 2, t.Top + t.Height + 2};
        const TRect trail{form->CurPos.X, 41 + form->CurPos.Y, form->CurPos.X + 1,
                          41 + form->CurPos.Y + 1};
        // The trail, and the readout's old and new place when its text
        // changed (every other tick: 50 ms off 60.0 still shows 60.0).
        EXPECT_EQ(painted.size(), form->Lbl_Rest.Caption == time ? 1u : 3u);
        for (const TRect& r : painted)
            EXPECT_TRUE(r == readout || r == trail)
                << r.Left << "," << r.Top << "-" << r.Right << "," << r.Bottom;
        // Every pixel that changed lies in a painted rectangle, and the frame
        // is what a whole new one would be.
        const TFrame& after = painter.Frame();
        for (std::int32_t y = 0; y < after.Height; ++y)
            for (std::int32_t x = 0; x < after.Width; ++x) {
                if (after.PixelAt(x, y) == before.PixelAt(x, y)) continue;
                bool inside = false;
                for (const TRect& r : painted)
                    inside = inside || (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom);
                EXPECT_TRUE(inside) << x << ", " << y;
            }
        EXPECT_EQ(Differences(after, PlainPicture(*form)), "");
    }
    // Showing the ranking panel again (giving up) repaints the whole frame.
    for (int i = 0; i < 10; ++i)
        form->FormKeyDown(vkUp);
    for (int i = 0; i < 100 && form->GameState == gsPlaying; ++i)
        Run(51);
    ASSERT_EQ(form->GameState, gsFailed);
    painter.Update(*form);
    form->FormKeyDown(vkEscape);
    const std::vector<TRect> painted = painter.Update(*form);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0], (TRect{0, 0, 540, 321}));
    EXPECT_EQ(Differences(painter.Frame(), PlainPicture(*form)), "");
}

TEST_F(FormPainter, GlyphsAreAskedOnceAndLabelsSizedFromTheirAdvances) {
    TFormPainter painter(cache);
    painter.Update(*form);
    painter.Invalidate();
    painter.Update(*form);
    for (const auto& [key, times] : glyphs.Asked)
        EXPECT_EQ(times, 1) << "height " << key.first << " character " << std::uint32_t(key.second);
    // "Stage 1" at height 20: seven advances of 10, one cell of 20; the
    // title's message block at 24: its widest line, eight lines of 24.
    EXPECT_EQ(form->Lbl_Stage.Width, 70);
    EXPECT_EQ(form->Lbl_Stage.Height, 20);
    EXPECT_EQ(form->Lbl_Message.Height, 8 * 24);
    EXPECT_EQ(cache.Measure("ab\r\n\xE2\x86\x91", 24),
              (TSize{24, 48})); // an arrow is one character
}

} // namespace
} // namespace mirelvon
