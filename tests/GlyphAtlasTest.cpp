// The glyph atlas file: what the desktop's tool writes the page reads back
// glyph for glyph, and a file that is cut short or damaged is refused.
#include "core/GlyphAtlas.h"
#include "platform/headless/Headless.h"

#include <gtest/gtest.h>

#include <string>

namespace mirelvon {
namespace {

// Glyphs with coverage of their own, so a round trip has something to lose.
class TInkedGlyphs final : public IGlyphSource {
  public:
    std::int32_t LineHeight(std::int32_t h) const override { return fixed_.LineHeight(h) + 1; }
    std::int32_t Ascent(std::int32_t h) const override { return fixed_.Ascent(h); }
    TGlyphImage Glyph(std::int32_t h, char32_t c) const override {
        TGlyphImage g = fixed_.Glyph(h, c);
        g.Width = static_cast<std::int32_t>(c % 5);
        g.Height = 3;
        g.OriginX = -1;
        g.Coverage.assign(static_cast<std::size_t>(g.Width) * 3, static_cast<std::uint8_t>(c));
        return g;
    }

  private:
    headless::TFixedGlyphs fixed_;
};

TEST(GlyphAtlas, ReadsBackWhatWasWrittenAndRefusesDamage) {
    const TInkedGlyphs font;
    const std::string file = WriteGlyphAtlas(font);
    TGlyphAtlas atlas;
    std::string error;
    ASSERT_TRUE(ReadGlyphAtlas(file, atlas, error)) << error;
    ASSERT_EQ(atlas.size(), std::size(AtlasFontHeights));
    for (const std::int32_t h : AtlasFontHeights) {
        const TAtlasHeight& got = atlas.at(h);
        EXPECT_EQ(got.LineHeight, font.LineHeight(h));
        EXPECT_EQ(got.Ascent, font.Ascent(h));
        EXPECT_EQ(got.Glyphs.size(), 95u + 4u); // printable ASCII and four arrows
        for (const char32_t c : {U'A', U'~', U'\u2192'}) {
            const TGlyphImage want = font.Glyph(h, c), have = got.Glyphs.at(c);
            EXPECT_EQ(have.Width, want.Width);
            EXPECT_EQ(have.OriginX, want.OriginX);
            EXPECT_EQ(have.Advance, want.Advance);
            EXPECT_EQ(have.Coverage, want.Coverage);
        }
    }
    const struct {
        std::string Bytes, Error;
    } damaged[] = {
        {"", "the glyph atlas is not one"},
        {"MGA2" + file.substr(4), "the glyph atlas is not one"},
        {file.substr(0, file.size() - 1), "the glyph atlas is cut short"},
        {file.substr(0, 8 + 16 + 10), "the glyph atlas is cut short"},
        {std::string("MGA1\0\0\0\0", 8), "the glyph atlas is empty"},
        // The first glyph's width 0x7FFFFFFF.
        {file.substr(0, 28) + std::string("\xFF\xFF\xFF\x7F", 4) + file.substr(32),
         "the glyph atlas is damaged"},
    };
    for (const auto& d : damaged) {
        EXPECT_FALSE(ReadGlyphAtlas(d.Bytes, atlas, error)) << d.Error;
        EXPECT_EQ(error, d.Error);
    }
}

} // namespace
} // namespace mirelvon
