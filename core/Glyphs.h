// What the drawing code asks of a front end: pictures of the game font's
// characters at a height, as coverage (how much of each pixel the character
// covers). Everything else about text (placing, measuring, the underline of
// an accelerator, tinting) is done once in the library on top of these.
#pragma once

#include <cstdint>
#include <vector>

namespace mirelvon {

// One character of the game font at one height.
struct TGlyphImage {
    std::int32_t Width = 0, Height = 0; // 0 x 0 for a blank
    std::int32_t OriginX = 0;           // where the pen stands in the image
    std::int32_t Advance = 0;           // how far the pen moves past it
    // Width * Height values, row by row, 0 (none) to 255 (all); the top row
    // is the top of the line's cell.
    std::vector<std::uint8_t> Coverage;
};

// The game font at any height the labels use. A font height follows the
// desktop rule: negative for the character (em) height, positive for the
// cell height (ascent plus descent). A front end answers from its own font
// engine; the library keeps what it is given.
class IGlyphSource {
  public:
    virtual ~IGlyphSource() = default;
    // The cell height: lines of a label are this far apart.
    virtual std::int32_t LineHeight(std::int32_t fontHeight) const = 0;
    // From the top of the cell to the baseline; the underline of an
    // accelerator character runs one pixel below it.
    virtual std::int32_t Ascent(std::int32_t fontHeight) const = 0;
    // c is a Unicode code point; a character the font lacks comes back as
    // the font draws it (its own "missing" box), or blank with its advance.
    virtual TGlyphImage Glyph(std::int32_t fontHeight, char32_t c) const = 0;
};

} // namespace mirelvon
