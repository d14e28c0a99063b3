// TEMPORARY: paints the form into the window's frame until the library's own
// painter (the drawing of panels, labels and playfield into a TFrame, shared
// by every front end) is in the main line; then this file goes and the front
// end calls the library instead. It follows the SDL front end's drawing:
// button-face panels with one-pixel raised bevels, the playfield from its
// top-left corner, transparent labels, the accelerator underline.
#pragma once

#include "core/Form_Game.h"
#include "core/Frame.h"
#include "core/Glyphs.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mirelvon::platform {

// Label text measured from the glyph source: the advances of a line added
// up, and the lines times the cell height.
class TGlyphMeasurer final : public ITextMeasurer {
  public:
    explicit TGlyphMeasurer(const IGlyphSource& glyphs) : glyphs_(glyphs) {}
    TSize Measure(const std::string& text, std::int32_t fontHeight) const override;
    std::int32_t LineWidth(const std::string& line, std::int32_t fontHeight) const;
    const TGlyphImage& Glyph(std::int32_t fontHeight, char32_t c) const;
    const IGlyphSource& Source() const { return glyphs_; }

  private:
    const IGlyphSource& glyphs_;
    mutable std::map<std::pair<std::int32_t, char32_t>, TGlyphImage> cache_;
};

class TInterimPainter {
  public:
    explicit TInterimPainter(const TGlyphMeasurer& text) : text_(text) {}
    // Brings the frame up to date with the form and returns the rectangles
    // that changed (all of it after a change of size, or when `all`).
    std::vector<TRect> Paint(TForm_Game& form, TFrame& frame, bool all);

  private:
    void Compose(const TForm_Game& form, TFrame& frame, const TRect& clip);
    void PaintLabel(const TLabel& label, const TPanel& parent, TFrame& frame, const TRect& clip);

    const TGlyphMeasurer& text_;
    std::vector<std::string> looks_; // the layout and every label as last painted
};

} // namespace mirelvon::platform
