// Reading the glyph atlas, and the page's canvas for what it lacks.
#include "platform/web/AtlasGlyphs.h"

#include <emscripten.h>

#include <cmath>
#include <cstdlib>

namespace mirelvon::platform {

namespace {

// Draws one character with the canvas's text in a fixed-pitch face, white on
// nothing, and hands back its coverage: a malloc'd block of four int32
// (width, height, origin x, advance) followed by width * height bytes.
// clang-format off
EM_JS(void*, js_draw_glyph, (int em, int lineHeight, int ascent, int codePoint), {
    const g = Module.page.drawGlyph(em, lineHeight, ascent, codePoint);
    if (!g) return 0;
    const p = _malloc(16 + g.coverage.length);
    HEAP32[(p >> 2) + 0] = g.width;
    HEAP32[(p >> 2) + 1] = g.height;
    HEAP32[(p >> 2) + 2] = g.originX;
    HEAP32[(p >> 2) + 3] = g.advance;
    HEAPU8.set(g.coverage, p + 16);
    return p;
});
// clang-format on

} // namespace

bool TAtlasGlyphs::Read(const std::string& bytes, std::string& error) {
    return ReadGlyphAtlas(bytes, heights_, error);
}

const TAtlasHeight* TAtlasGlyphs::At(std::int32_t fontHeight) const {
    const auto it = heights_.find(fontHeight);
    return it != heights_.end() ? &it->second : nullptr;
}

std::int32_t TAtlasGlyphs::LineHeight(std::int32_t fontHeight) const {
    if (const TAtlasHeight* h = At(fontHeight)) return h->LineHeight;
    return std::abs(fontHeight);
}

std::int32_t TAtlasGlyphs::Ascent(std::int32_t fontHeight) const {
    if (const TAtlasHeight* h = At(fontHeight)) return h->Ascent;
    return std::abs(fontHeight) * 7 / 8;
}

TGlyphImage TAtlasGlyphs::Glyph(std::int32_t fontHeight, char32_t c) const {
    if (const TAtlasHeight* h = At(fontHeight)) {
        const auto it = h->Glyphs.find(c);
        if (it != h->Glyphs.end()) return it->second;
    }
    const auto key = std::make_pair(fontHeight, c);
    const auto drawn = drawnByPage_.find(key);
    if (drawn != drawnByPage_.end()) return drawn->second;
    // The em size of the atlas's face at this height: a cell height is
    // taken as the cell of the form's font is to its em size.
    const std::int32_t line = LineHeight(fontHeight);
    std::int32_t em = -fontHeight;
    if (fontHeight > 0) {
        const TAtlasHeight* form = At(-15);
        em = form != nullptr && form->LineHeight > 0
                 ? static_cast<std::int32_t>(std::lround(fontHeight * 15.0 / form->LineHeight))
                 : fontHeight;
    }
    TGlyphImage image;
    auto* block = static_cast<std::int32_t*>(
        js_draw_glyph(em, line, Ascent(fontHeight), static_cast<int>(c)));
    if (block != nullptr) {
        image.Width = block[0];
        image.Height = block[1];
        image.OriginX = block[2];
        image.Advance = block[3];
        const auto* coverage = reinterpret_cast<const std::uint8_t*>(block + 4);
        image.Coverage.assign(coverage, coverage + static_cast<std::size_t>(image.Width) *
                                                       static_cast<std::size_t>(image.Height));
        std::free(block);
    }
    return drawnByPage_.emplace(key, std::move(image)).first->second;
}

} // namespace mirelvon::platform
