// Glyphs kept per font height, and text measured from their advances.
#include "core/GlyphCache.h"

#include <algorithm>

namespace mirelvon {

// Turns UTF-8 text into code points, lines and pixel sizes. Measure splits the text, LineWidth
// steps through each line with NextChar and sums the advances, and Sized creates the entry for a
// font height on first use. The const methods therefore change the shared cache, so concurrent
// calls need outside locking. NextChar needs at below text.size() and moves it at least one byte
// even on bad input, which lets LineWidth's loop end.
char32_t NextChar(const std::string& text, std::size_t& at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    std::size_t n = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    if ((lead >> 5) == 0x6) {
        n = 1;
        c = lead & 0x1F;
    } else if ((lead >> 4) == 0xE) {
        n = 2;
        c = lead & 0x0F;
    } else if ((lead >> 3) == 0x1E) {
        n = 3;
        c = lead & 0x07;
    } else {
        ++at;
        return InvalidChar;
    }
    if (at + n >= text.size()) { // cut off at the end
        at = text.size();
        return InvalidChar;
    }
    for (std::size_t k = 1; k <= n; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) {
            // Stops on the offending byte so that it is read again as a lead: E2 41 42 gives
            // InvalidChar, then A and B.
            at += k;
            return InvalidChar;
        }
        // For C3 A9, c starts as 3 and becomes 3 << 6 | 0x29 = 0xE9.
        c = (c << 6) | (byte(at + k) & 0x3F);
    }
    at += n + 1;
    return c;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find("\r\n", start);
        if (at == std::string::npos) {
            // Empty text still yields one empty line, so Measure gives it one cell of height.
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, at - start));
        start = at + 2;
    }
}

TGlyphCache::TSized& TGlyphCache::Sized(std::int32_t fontHeight) const {
    auto it = sized_.find(fontHeight);
    if (it == sized_.end()) {
        TSized s;
        s.LineHeight = source_.LineHeight(fontHeight);
        s.Ascent = source_.Ascent(fontHeight);
        it = sized_.emplace(fontHeight, std::move(s)).first;
    }
    return it->second;
}

std::int32_t TGlyphCache::LineHeight(std::int32_t fontHeight) const {
    return Sized(fontHeight).LineHeight;
}

std::int32_t TGlyphCache::Ascent(std::int32_t fontHeight) const {
    return Sized(fontHeight).Ascent;
}

// The returned reference stays valid while more glyphs and heights are added, since inserting into
// these maps does not move their elements.
const TGlyphImage& TGlyphCache::Glyph(std::int32_t fontHeight, char32_t c) const {
    if (c == InvalidChar) c = U'?';
    TSized& sized = Sized(fontHeight);
    auto it = sized.Glyphs.find(c);
    if (it == sized.Glyphs.end()) it = sized.Glyphs.emplace(c, source_.Glyph(fontHeight, c)).first;
    return it->second;
}

std::int32_t TGlyphCache::LineWidth(const std::string& line, std::int32_t fontHeight) const {
    std::int32_t width = 0;
    for (std::size_t i = 0; i < line.size();)
        width += Glyph(fontHeight, NextChar(line, i)).Advance;
    return width;
}

TSize TGlyphCache::Measure(const std::string& text, std::int32_t fontHeight) const {
    const std::vector<std::string> lines = SplitLines(text);
    std::int32_t widest = 0;
    for (const std::string& l : lines)
        widest = std::max(widest, LineWidth(l, fontHeight));
    return {widest, static_cast<std::int32_t>(lines.size()) * LineHeight(fontHeight)};
}

} // namespace mirelvon
