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

class TReader {
  public:
    explicit TReader(const std::string& bytes) : bytes_(bytes) {}
    bool Left(std::size_t n) const { return at_ + n <= bytes_.size(); }
    std::uint32_t U32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
        at_ += 4;
        return v;
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    const char* Take(std::size_t n) {
        const char* p = bytes_.data() + at_;
        at_ += n;
        return p;
    }

  private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

} // namespace

bool TAtlasGlyphs::Read(const std::string& bytes, std::string& error) {
    heights_.clear();
    TReader r(bytes);
    if (!r.Left(8) || bytes.compare(0, 4, "MGA1") != 0) {
        error = "the glyph atlas is not one";
        return false;
    }
    r.Take(4);
    const std::uint32_t count = r.U32();
    for (std::uint32_t h = 0; h < count; ++h) {
        if (!r.Left(16)) break;
        const std::int32_t fontHeight = r.I32();
        THeight& height = heights_[fontHeight];
        height.LineHeight = r.I32();
        height.Ascent = r.I32();
        const std::uint32_t glyphs = r.U32();
        for (std::uint32_t g = 0; g < glyphs; ++g) {
            if (!r.Left(20)) {
                error = "the glyph atlas is cut short";
                return false;
            }
            const char32_t c = r.U32();
            TGlyphImage image;
            image.Width = r.I32();
            image.Height = r.I32();
            image.OriginX = r.I32();
            image.Advance = r.I32();
            if (image.Width < 0 || image.Height < 0 || image.Width > 1024 || image.Height > 1024) {
                error = "the glyph atlas is damaged";
                return false;
            }
            const std::size_t size =
                static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height);
            if (!r.Left(size)) {
                error = "the glyph atlas is cut short";
                return false;
            }
            const char* p = r.Take(size);
            image.Coverage.assign(p, p + size);
            height.Glyphs.emplace(c, std::move(image));
        }
    }
    if (heights_.empty()) {
        error = "the glyph atlas is empty";
        return false;
    }
    return true;
}

const TAtlasGlyphs::THeight* TAtlasGlyphs::At(std::int32_t fontHeight) const {
    const auto it = heights_.find(fontHeight);
    return it != heights_.end() ? &it->second : nullptr;
}

std::int32_t TAtlasGlyphs::LineHeight(std::int32_t fontHeight) const {
    if (const THeight* h = At(fontHeight)) return h->LineHeight;
    return std::abs(fontHeight);
}

std::int32_t TAtlasGlyphs::Ascent(std::int32_t fontHeight) const {
    if (const THeight* h = At(fontHeight)) return h->Ascent;
    return std::abs(fontHeight) * 7 / 8;
}

TGlyphImage TAtlasGlyphs::Glyph(std::int32_t fontHeight, char32_t c) const {
    if (const THeight* h = At(fontHeight)) {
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
        const THeight* form = At(-15);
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
