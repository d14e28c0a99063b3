// The game font in the browser: the glyph atlas drawn at build time by the
// desktop's font code (core/GlyphAtlas.h), and for a character outside it
// (a name typed into the settings file by hand) the page's own canvas text.
#pragma once

#include "core/GlyphAtlas.h"
#include "core/Glyphs.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace mirelvon::platform {

class TAtlasGlyphs final : public IGlyphSource {
  public:
    // Reads an atlas file; false (with `error` set) when it is not one.
    bool Read(const std::string& bytes, std::string& error);

    std::int32_t LineHeight(std::int32_t fontHeight) const override;
    std::int32_t Ascent(std::int32_t fontHeight) const override;
    TGlyphImage Glyph(std::int32_t fontHeight, char32_t c) const override;

  private:
    const TAtlasHeight* At(std::int32_t fontHeight) const;
    TGlyphAtlas heights_;
    mutable std::map<std::pair<std::int32_t, char32_t>, TGlyphImage> drawnByPage_;
};

} // namespace mirelvon::platform
