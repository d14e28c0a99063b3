// The game font as the library uses it: glyph images asked once of the front
// end and kept, lines of text measured from their advances, and the text
// measurer that auto-sizing labels use. Both front ends measure and lay out
// text through this one piece of code.
#pragma once

#include "core/Glyphs.h"
#include "core/Interfaces.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace mirelvon {

// The character starting at byte `at` of UTF-8 text, moving `at` past it;
// InvalidChar for a byte sequence that is not UTF-8.
constexpr char32_t InvalidChar = 0xFFFFFFFF;
char32_t NextChar(const std::string& text, std::size_t& at);

// Splits a caption into its lines at CR LF.
std::vector<std::string> SplitLines(const std::string& text);

class TGlyphCache final : public ITextMeasurer {
  public:
    explicit TGlyphCache(const IGlyphSource& source) : source_(source) {}

    std::int32_t LineHeight(std::int32_t fontHeight) const;
    std::int32_t Ascent(std::int32_t fontHeight) const;
    // Bytes that are not UTF-8 show as a question mark.
    const TGlyphImage& Glyph(std::int32_t fontHeight, char32_t c) const;
    // Width in pixels of one line (no line breaks): the advances of its
    // characters added up. The game font is fixed-pitch and does not kern,
    // so this is where a font engine would place them too.
    std::int32_t LineWidth(const std::string& line, std::int32_t fontHeight) const;

    // The widest line and the number of lines times the cell height.
    TSize Measure(const std::string& text, std::int32_t fontHeight) const override;

  private:
    struct TSized {
        std::int32_t LineHeight = 0, Ascent = 0;
        std::unordered_map<char32_t, TGlyphImage> Glyphs;
    };
    TSized& Sized(std::int32_t fontHeight) const;

    const IGlyphSource& source_;
    mutable std::map<std::int32_t, TSized> sized_;
};

} // namespace mirelvon
