// The game font: finding "ＭＳ ゴシック" (or a fixed-pitch stand-in) through
// fontconfig, opening it at the label heights the form asks for, and drawing
// its characters for the library, which lays out, measures and paints text.
#pragma once

#include "core/Glyphs.h"

#include <SDL_ttf.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace mirelvon::platform {

// No usable font was found, or one could not be opened.
class EFontMissing : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A font file as fontconfig located it.
struct TFontFile {
    std::string Path;
    int Index = 0;
    std::string Family; // the family of the face actually opened
};

// Looks for "ＭＳ ゴシック", then IPAGothic, then any fixed-pitch font that
// has the arrows "↑↓←→". Checks the family of the face in the file itself,
// since fontconfig answers unknown families with its default font. Needs
// TTF_Init. Raises EFontMissing when nothing fits.
TFontFile FindGameFont();

// The game font opened at each height the labels use. A font height follows
// the desktop rule: negative for the character (em) height, positive for the
// cell height (ascent plus descent).
class TGameFonts final : public IGlyphSource {
  public:
    explicit TGameFonts(TFontFile file);
    ~TGameFonts() override;
    TGameFonts(const TGameFonts&) = delete;
    TGameFonts& operator=(const TGameFonts&) = delete;

    struct TSized {
        TTF_Font* Font = nullptr;
        int LineHeight = 0; // the cell height: lines of a label are this far apart
    };
    // Raises EFontMissing when the face cannot be opened at that size.
    const TSized& At(int fontHeight) const;

    std::int32_t LineHeight(std::int32_t fontHeight) const override;
    std::int32_t Ascent(std::int32_t fontHeight) const override;
    // The character rendered white with SDL_ttf's blended (anti-aliased)
    // renderer; its alpha is the coverage.
    TGlyphImage Glyph(std::int32_t fontHeight, char32_t c) const override;

    const TFontFile& File() const { return file_; }

  private:
    TFontFile file_;
    double cellPerEm_ = 1.0; // cell height over em size of this face
    mutable std::map<int, TSized> sized_;
};

} // namespace mirelvon::platform
