// What the player sees of a stage beyond the game's own picture: the
// palette for red-green colour blindness (the picture's colours alone, the
// raster untouched, walls and goal far apart under a simulation of
// protanopia and deuteranopia), the ring around the dot, and the cover of a
// paused stage.
#include "SessionFixture.h"
#include "TestSupport.h"
#include "game/FormPainter.h"
#include "platform/headless/Headless.h"
#include "records/Variables.h"
#include "records/WindowSettings.h"
#include "session/Session.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace mirelvon::test {
namespace {

using headless::THeadlessGame;

// Colour-vision deficiency at full severity on linear RGB (Machado,
// Oliveira and Fernandes 2009).
using TMatrix = std::array<std::array<double, 3>, 3>;
// Each row makes one output channel from the three input channels and sums to 1 within rounding,
// so greys come out unchanged. The negative entries can push a result outside 0 to 1.
constexpr TMatrix Protanopia{{{0.152286, 1.052583, -0.204868},
                              {0.114503, 0.786281, 0.099216},
                              {-0.003882, -0.048116, 1.051998}}};
constexpr TMatrix Deuteranopia{{{0.367322, 0.860646, -0.227968},
                                {0.280085, 0.672501, 0.047413},
                                {-0.011820, 0.042940, 0.968881}}};

// Undoes the sRGB curve, applies the matrix to the linear channels and encodes the result again.
// The top byte of the colour is the first channel. The result is on the 0 to 255 scale but not
// rounded.
std::array<double, 3> Simulated(TColor c, const TMatrix& m) {
    const auto linear = [](double v) {
        v /= 255;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const auto encoded = [](double v) {
        // A saturated colour can leave the range: full green alone gives 1.052583 in the first row
        // for protanopia, which is held at 1 here.
        v = std::clamp(v, 0.0, 1.0);
        return 255 * (v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
    };
    const double in[3] = {linear((c >> 16) & 0xFF), linear((c >> 8) & 0xFF), linear(c & 0xFF)};
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[static_cast<std::size_t>(i)] = encoded(m[static_cast<std::size_t>(i)][0] * in[0] +
                                                   m[static_cast<std::size_t>(i)][1] * in[1] +
                                                   m[static_cast<std::size_t>(i)][2] * in[2]);
    return out;
}

// Straight-line distance between the two simulated colours on the 0 to 255 scale, so black and
// white lie about 442 apart. The thresholds in the test below are in this unit.
double SeenApart(TColor a, TColor b, const TMatrix& m) {
    const auto x = Simulated(a, m), y = Simulated(b, m);
    return std::hypot(x[0] - y[0], x[1] - y[1], x[2] - y[2]);
}

TEST(Palette, WallsGoalFloorAndTrailStayFarApartWithoutRedOrGreen) {
    const struct {
        const char* What;
        const TMatrix& M;
    } sights[] = {{"protanopia", Protanopia}, {"deuteranopia", Deuteranopia}};
    // The index in this array is what a failure prints: 0 wall, 1 goal, 2 floor, 3 trail.
    const TColor shown[] = {
        PresentedColour(clRed, PaletteColourBlind), PresentedColour(clLime, PaletteColourBlind),
        PresentedColour(clWhite, PaletteColourBlind), PresentedColour(clBlack, PaletteColourBlind)};
    for (const auto& s : sights) {
        SCOPED_TRACE(s.What);
        // j starts past i, so each of the six pairs is measured once and no colour is compared
        // with itself.
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = i + 1; j < 4; ++j)
                EXPECT_GT(SeenApart(shown[i], shown[j], s.M), 150.0) << i << " and " << j;
    }
    // The game's own red and lime come much closer for a deuteranope: what
    // the palette is for.
    EXPECT_LT(SeenApart(clRed, clLime, Deuteranopia), 130.0);
    EXPECT_EQ(PresentedColour(clRed, PaletteGame), clRed);
    EXPECT_EQ(PresentedColour(clLime, PaletteGame), clLime);
}

// Two games built here differ only in their settings text. Seed, mode and keys are the same, which
// is what allows their rasters and frames to be compared pixel by pixel.
class Picture : public ::testing::Test {
  protected:
    // A session on seed 7's first Maze stage, `ticks` ticks in.
    std::unique_ptr<THeadlessGame> Stage(const std::string& settings, int ticks) {
        auto g = std::make_unique<THeadlessGame>(headless::THeadlessOptions{7});
        g->Store.Text = settings;
        EXPECT_TRUE(g->Start());
        g->Session().Form().Mode = mdMaze;
        g->Press(vkReturn);
        TForm_Game& f = g->Session().Form();
        // The state is tested as well as the tick count, so a run that ends early cannot loop
        // forever. A caller that needs a running stage has to check the state itself.
        while (f.GameState == gsPlaying && f.RunTicks < ticks)
            g->Advance();
        // With ticks at 0 the loop above never runs, and this is the only turn the helper gives
        // the session after the key.
        g->Session().Step();
        return g;
    }
};

TEST_F(Picture, ThePaletteChangesThePictureAloneAndRingsTheDotOnTheFloor) {
    // 0 takes the stage before its first tick, 6 after the dot has had time to move away from its
    // start.
    for (const int ticks : {0, 6}) {
        SCOPED_TRACE(std::to_string(ticks) + " ticks in");
        const auto game = Stage("", ticks);
        const auto safe = Stage("[Window]\r\nPalette=1\r\n", ticks);
        const TForm_Game& f = safe->Session().Form();
        ASSERT_EQ(f.GameState, gsPlaying);
        // The raster the game reads is the same, in the game's own colours.
        ASSERT_EQ(f.Canvas.Pixels(), game->Session().Form().Canvas.Pixels());
        // Both frames are references into the sessions, so neither session may be stepped while
        // the pixels are compared.
        const TFrame& a = game->Session().Frame();
        const TFrame& b = safe->Session().Frame();
        ASSERT_EQ(a.Pixels.size(), b.Pixels.size());
        // The canvas sits in a panel, so both offsets add up to the place of raster pixel (0, 0)
        // in the frame. Taking them off a frame position gives field coordinates, as CurPos has.
        const std::int32_t x0 = f.Pnl_Canvas.Left + f.Img_Canvas.Left;
        const std::int32_t y0 = f.Pnl_Canvas.Top + f.Img_Canvas.Top;
        int walls = 0, goal = 0, ring = 0, other = 0;
        for (std::int32_t y = 0; y < b.Height; ++y)
            for (std::int32_t x = 0; x < b.Width; ++x) {
                const TColor was = a.Pixels[static_cast<std::size_t>(y) * a.Width + x];
                const TColor now = b.Pixels[static_cast<std::size_t>(y) * b.Width + x];
                walls += was == clRed;
                goal += was == clLime;
                // A pixel that is just the palette's version of the plain one is done. This covers
                // the whole frame, not only the field.
                if (now == PresentedColour(was, PaletteColourBlind)) continue;
                // Nothing but the ring differs: on the floor, around the dot.
                const std::int32_t dx = x - x0 - f.CurPos.X, dy = y - y0 - f.CurPos.Y;
                // Squared distances avoid a root, and both radii count as part of the ring.
                const bool inRing = dx * dx + dy * dy >= DotMarkInner * DotMarkInner &&
                                    dx * dx + dy * dy <= DotMarkOuter * DotMarkOuter;
                // Asking for white underneath means a mark painted over a wall, the goal or the
                // trail lands in other and fails the test.
                if (now == clSafeMark && was == clWhite && inRing)
                    ++ring;
                else
                    ++other;
            }
        // These minimums keep the test from passing on an empty frame, where other would be 0 as
        // well.
        EXPECT_GT(walls, 1000);
        EXPECT_GT(goal, 10);
        EXPECT_GT(ring, 20);
        EXPECT_EQ(other, 0);
    }
}

TEST_F(Picture, APausedStageIsCoveredAndComesBackAsItWas) {
    for (const char* settings : {"", "[Window]\r\nPalette=1\r\n"}) {
        SCOPED_TRACE(settings);
        const auto g = Stage(settings, 5);
        TSession& s = g->Session();
        // A copy, because the session goes on drawing and this picture is needed again after the
        // resume.
        const TFrame before = s.Frame();
        g->Press(vkP);
        s.Step();
        const TFrame& covered = s.Frame();
        const TForm_Game& f = s.Form();
        int field = 0;
        for (std::int32_t y = 0; y < f.Img_Canvas.Height; ++y)
            for (std::int32_t x = 0; x < f.Img_Canvas.Width; ++x) {
                const TColor c =
                    covered.Pixels[static_cast<std::size_t>(f.Pnl_Canvas.Top + y) * covered.Width +
                                   f.Pnl_Canvas.Left + x];
                // Wall, goal, floor and mark colours of both palettes are looked for under either
                // setting. A pixel adds at most 1, and black is not counted.
                field += c == clRed || c == clLime || c == clSafeWall || c == clSafeGoal ||
                         c == clWhite || c == clSafeMark;
            }
        EXPECT_EQ(field, 0) << "the layout shows through the cover";
        // The Time readout stays where it stopped.
        const std::string time = f.Lbl_Rest.Caption;
        g->Clock.Now += 5000;
        s.Step();
        EXPECT_EQ(f.Lbl_Rest.Caption, time);
        // The clock stands still between this key and the step. Had the five paused seconds
        // counted as play, ticks would be due now and the dot would have moved.
        g->Press(vkP);
        s.Step();
        EXPECT_EQ(s.Frame().Pixels, before.Pixels);
    }
}

} // namespace
} // namespace mirelvon::test
