// Writes the browser's glyph atlas (GlyphAtlas.h) from the font the Linux
// game finds, through the very code that draws the Linux game's text.
//
// Usage: mirelvon_glyph_atlas OUTPUT
#include "platform/sdl/GameFonts.h"
#include "platform/web/atlas/GlyphAtlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Goes out low byte first whatever the machine's own byte order: 0x2200 becomes 00 22 00 00. A
// negative number cast to unsigned, say -1, becomes FF FF FF FF.
void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The format holds no offsets, so a reader must walk it in exactly this order; a field added or
// moved here has to change there too.
std::string Atlas(const mirelvon::platform::TGameFonts& fonts) {
    std::string out = "MGA1";
    Put32(out, static_cast<std::uint32_t>(std::size(mirelvon::AtlasFontHeights)));
    for (const std::int32_t height : mirelvon::AtlasFontHeights) {
        std::vector<char32_t> chars;
        // Gathered before anything is written because the count goes ahead of the glyphs. A
        // character InAtlas accepts from 0x2200 up would be left out silently unless this bound
        // rises.
        for (char32_t c = 0; c < 0x2200; ++c)
            if (mirelvon::InAtlas(c)) chars.push_back(c);
        Put32(out, static_cast<std::uint32_t>(height));
        Put32(out, static_cast<std::uint32_t>(fonts.LineHeight(height)));
        Put32(out, static_cast<std::uint32_t>(fonts.Ascent(height)));
        Put32(out, static_cast<std::uint32_t>(chars.size()));
        for (const char32_t c : chars) {
            const mirelvon::TGlyphImage g = fonts.Glyph(height, c);
            Put32(out, static_cast<std::uint32_t>(c));
            Put32(out, static_cast<std::uint32_t>(g.Width));
            Put32(out, static_cast<std::uint32_t>(g.Height));
            Put32(out, static_cast<std::uint32_t>(g.OriginX));
            Put32(out, static_cast<std::uint32_t>(g.Advance));
            // No length precedes these bytes; a reader has to get it from the fields above.
            out.append(g.Coverage.begin(), g.Coverage.end());
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "the font engine could not be started: %s\n", TTF_GetError());
        return 1;
    }
    int status = 0;
    try {
        // Scoped to the try block, so the fonts are gone before TTF_Quit, also after an exception.
        const mirelvon::platform::TGameFonts fonts(mirelvon::platform::FindGameFont());
        const std::string atlas = Atlas(fonts);
        // Opened only once the atlas is complete: a font failure leaves an earlier OUTPUT
        // untouched.
        std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
        file.write(atlas.data(), static_cast<std::streamsize>(atlas.size()));
        // Closing flushes the buffer, so the test below also catches a late write error such as a
        // full disk.
        file.close();
        if (!file) {
            std::fprintf(stderr, "%s could not be written\n", argv[1]);
            status = 1;
        } else {
            std::printf("%s: %zu bytes from %s\n", argv[1], atlas.size(),
                        fonts.File().Family.c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    TTF_Quit();
    return status;
}
