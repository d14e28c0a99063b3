// The glyphs of a session nobody sees.
#include "session/UnseenGame.h"

#include <cstdlib>

namespace mirelvon {

std::int32_t TFixedGlyphs::LineHeight(std::int32_t fontHeight) const {
    return std::abs(fontHeight);
}

std::int32_t TFixedGlyphs::Ascent(std::int32_t fontHeight) const {
    return std::abs(fontHeight) - 3;
}

TGlyphImage TFixedGlyphs::Glyph(std::int32_t fontHeight, char32_t) const {
    TGlyphImage g;
    g.Advance = std::abs(fontHeight) / 2;
    return g;
}

} // namespace mirelvon
