// The glyph atlas the browser's game draws its text from: the game font's
// characters at the heights the labels use, drawn once at build time by the
// desktop's font engine, so the page's text is the Linux game's pixel for
// pixel without the font file travelling with the page. Written by the
// desktop's atlas tool, read by the page.
//
// The file, all numbers little-endian:
//   "MGA1", u32 number of heights, then per height:
//     i32 font height, i32 line height, i32 ascent, u32 number of glyphs,
//     then per glyph: u32 code point, i32 width, i32 height, i32 origin x,
//     i32 advance, width * height coverage bytes (row by row).
#pragma once

#include "core/Glyphs.h"

#include <cstdint>
#include <map>
#include <string>

namespace mirelvon {

// The heights the game's labels use: the form's font, the head line and
// the name entry keys, and the messages, the ranking and the name.
constexpr std::int32_t AtlasFontHeights[] = {-15, 20, 24};

// Printable ASCII and the arrows of the title and name entry texts.
constexpr bool InAtlas(char32_t c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0x2190 && c <= 0x2193);
}

struct TAtlasHeight {
    std::int32_t LineHeight = 0, Ascent = 0;
    std::map<char32_t, TGlyphImage> Glyphs;
};
using TGlyphAtlas = std::map<std::int32_t, TAtlasHeight>; // by font height

// The atlas of `font`: every character InAtlas at every AtlasFontHeights.
std::string WriteGlyphAtlas(const IGlyphSource& font);

// An atlas file read; false, with why in `error`, when it is none, cut
// short or damaged.
bool ReadGlyphAtlas(const std::string& bytes, TGlyphAtlas& atlas, std::string& error);

} // namespace mirelvon
