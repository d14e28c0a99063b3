// Draws the main form's controls as the model holds them into the window's
// frame: button-face panels with their bevels, the playfield picture, and the
// labels over them (transparent, tinted glyphs, the "&" underline). Only what
// changed since the last call is painted again (the trail's new pixels, a
// readout's text, a panel shown or hidden), and the painted rectangles are
// reported so that a front end uploads and presents only those. Over the
// form it draws what the session adds: the cover of a paused stage and the
// key card. The palette for colour-blind players changes the colours of the
// picture alone (and marks the dot there): the playfield itself, which
// decides every collision, keeps the game's own colours.
#pragma once

#include "core/Frame.h"
#include "core/GlyphCache.h"
#include "game/Form_Game.h"
#include "records/WindowSettings.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mirelvon {

// The colours of the raised bevel: a light top and left edge, a dark bottom
// and right edge.
constexpr TColor clBtnHighlight = 0xFFFFFF;
constexpr TColor clBtnShadow = 0xA0A0A0;

// A pixel of a glyph of colour `ink` laid over `under`, where the glyph
// covers `coverage` / 255 of it. Rounds as the SDL software renderer blends
// a white glyph tinted with a colour, so the picture stays what Linux players
// have always seen.
constexpr TColor BlendGlyph(TColor under, TColor ink, std::uint32_t coverage) {
    TColor out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        std::uint32_t s = (ink >> shift) & 0xFF;
        const std::uint32_t d = (under >> shift) & 0xFF;
        if (coverage < 255) s = s * coverage / 255;
        out |= (s + (255 - coverage) * d / 255) << shift;
    }
    return out;
}

// The labels of the form in painting order, each with its parent panel.
std::vector<std::pair<const TLabel*, const TPanel*>> LabelsOf(const TForm_Game& form);

// The colours of the colour-blind palette: the Okabe-Ito colours, made to
// stay apart for players with red-green colour blindness. Walls vermilion,
// the goal blue, the trail black on the white floor, and a reddish-purple
// ring around the dot.
constexpr TColor clSafeWall = 0xD55E00;
constexpr TColor clSafeGoal = 0x0072B2;
constexpr TColor clSafeMark = 0xCC79A7;
// The ring around the dot: the floor pixels between these distances.
constexpr std::int32_t DotMarkInner = 5, DotMarkOuter = 7;

// A playfield colour as the palette presents it.
TColor PresentedColour(TColor c, std::int32_t palette);

class TFormPainter {
  public:
    explicit TFormPainter(const TGlyphCache& glyphs) : glyphs_(glyphs) {}

    // The palette of the picture ([Window] Palette); a change repaints all.
    void SetPalette(std::int32_t palette);
    // A word in the header's free space (where the blank mode label stands,
    // between the stage and the time), over the form: what a watched run's
    // picture says it is. Empty: none, the form as it is. A change repaints
    // all.
    void SetHeaderMark(const std::string& mark);

    // Brings the frame up to date with the form: the client area's size, the
    // playfield pixels written since the last call (it takes the playfield's
    // dirty rectangle), panels and labels. Returns the rectangles painted,
    // inside the frame; none when nothing on screen changed.
    std::vector<TRect> Update(TForm_Game& form);
    // Forgets what was painted, so that the next update paints everything.
    void Invalidate() { repaintAll_ = true; }
    const TFrame& Frame() const { return frame_; }

    // What a label looks like on screen; two equal looks draw the same pixels.
    struct TLabelLook {
        bool Visible = false;
        TRect Box; // in frame coordinates
        TFont Font;
        bool Transparent = true, ShowAccelChar = true;
        TAlignment Alignment = TAlignment::Left;
        std::string Caption;
        bool operator==(const TLabelLook& o) const;
    };

  private:
    void PaintScene(const TForm_Game& form, const TRect& clip);
    void PaintDotMark(const TForm_Game& form, const TRect& clip);
    void PaintPauseCover(const TForm_Game& form, const TRect& clip);
    void PaintKeyCard(const TForm_Game& form, const TRect& clip);
    void PaintHeaderMark(const TForm_Game& form, const TRect& clip);
    void PaintPanel(const TPanel& panel, const TImage* image, const TPlayfield& canvas,
                    const TRect& clip);
    void PaintLabel(const TLabel& label, const TPanel& parent, const TRect& clip);
    void PaintLine(const std::string& line, const TFont& font, std::int32_t x, std::int32_t y,
                   const TRect& clip);
    void Fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, TColor c,
              const TRect& clip);

    const TGlyphCache& glyphs_;
    TFrame frame_;
    bool repaintAll_ = true;
    std::vector<std::int32_t> layout_; // panels, image and client size as last painted
    std::vector<TLabelLook> labels_;   // every label as last painted
    std::vector<std::string> card_;    // the key card as last painted
    std::int32_t palette_ = 0;
    TRect mark_{}; // the ring around the dot as last painted
    std::string headerMark_;
};

} // namespace mirelvon
