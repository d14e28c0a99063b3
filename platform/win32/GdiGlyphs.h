// The game font through GDI: "ＭＳ ゴシック" opened at each height the labels
// use, and its characters handed to the library as coverage images.
#pragma once

#include "core/Glyphs.h"

#include <windows.h>

#include <map>
#include <string>
#include <utility>

namespace mirelvon::platform {

class TGdiGlyphs final : public IGlyphSource {
  public:
    TGdiGlyphs();
    ~TGdiGlyphs() override;
    TGdiGlyphs(const TGdiGlyphs&) = delete;
    TGdiGlyphs& operator=(const TGdiGlyphs&) = delete;

    std::int32_t LineHeight(std::int32_t fontHeight) const override;
    std::int32_t Ascent(std::int32_t fontHeight) const override;
    TGlyphImage Glyph(std::int32_t fontHeight, char32_t c) const override;

    // The face GDI really opened (GetTextFaceW): the game's own font or a
    // stand-in.
    const wchar_t* Face() const { return face_; }

  private:
    struct TSized {
        HFONT Font = nullptr;
        TEXTMETRICW Metrics{};
    };
    const TSized& At(std::int32_t fontHeight) const;

    HDC dc_ = nullptr;              // a memory DC the fonts are selected into
    const wchar_t* face_ = nullptr; // one of GameFontFaces
    mutable std::map<std::int32_t, TSized> sized_;
};

// The face names the game asks GDI for, best first: the game font under its
// Japanese and its English name, then stand-ins that have the arrows and
// fixed-pitch Latin letters.
extern const wchar_t* const GameFontFaces[];

} // namespace mirelvon::platform
