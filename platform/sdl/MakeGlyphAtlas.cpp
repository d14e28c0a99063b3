// Writes the browser's glyph atlas (core/GlyphAtlas.h) from the font the
// Linux game finds, through the very code that draws the Linux game's text.
//
// Usage: mirelvon_glyph_atlas OUTPUT
#include "core/GlyphAtlas.h"
#include "platform/sdl/GameFonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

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
        const mirelvon::platform::TGameFonts fonts(mirelvon::platform::FindGameFont());
        const std::string atlas = mirelvon::WriteGlyphAtlas(fonts);
        std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
        file.write(atlas.data(), static_cast<std::streamsize>(atlas.size()));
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
