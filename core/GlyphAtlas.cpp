// The glyph atlas file, written and read.
#include "core/GlyphAtlas.h"

#include <iterator>
#include <utility>

namespace mirelvon {

namespace {

// Serialises glyph images to a byte string and parses them back, with Put32 and TReader keeping
// one byte order on any host. Writer and reader must agree on field order, since the data carries
// only counts and image sizes to find its way by. ReadGlyphAtlas asks TReader whether enough bytes
// are left before each group of reads, because the reads themselves do not check. Negative numbers
// survive the unsigned fields: height -15 is stored as F1 FF FF FF and I32 gives -15 again.
void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Keeps only a reference, so the byte string must outlive the reader.
class TReader {
  public:
    explicit TReader(const std::string& bytes) : bytes_(bytes) {}
    bool Left(std::size_t n) const { return at_ + n <= bytes_.size(); }
    std::uint32_t U32() {
        std::uint32_t v = 0;
        // Without the unsigned char step a byte such as F1 could sign-extend and set all the
        // higher bits.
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

std::string WriteGlyphAtlas(const IGlyphSource& font) {
    std::string out = "MGA1";
    Put32(out, static_cast<std::uint32_t>(std::size(AtlasFontHeights)));
    for (const std::int32_t height : AtlasFontHeights) {
        // Collected first because the count goes out ahead of the glyphs; 0x2200 lies past the
        // last arrow, and 99 characters pass.
        std::vector<char32_t> chars;
        for (char32_t c = 0; c < 0x2200; ++c)
            if (InAtlas(c)) chars.push_back(c);
        Put32(out, static_cast<std::uint32_t>(height));
        Put32(out, static_cast<std::uint32_t>(font.LineHeight(height)));
        Put32(out, static_cast<std::uint32_t>(font.Ascent(height)));
        Put32(out, static_cast<std::uint32_t>(chars.size()));
        for (const char32_t c : chars) {
            const TGlyphImage g = font.Glyph(height, c);
            Put32(out, static_cast<std::uint32_t>(c));
            Put32(out, static_cast<std::uint32_t>(g.Width));
            Put32(out, static_cast<std::uint32_t>(g.Height));
            Put32(out, static_cast<std::uint32_t>(g.OriginX));
            Put32(out, static_cast<std::uint32_t>(g.Advance));
            // No length is stored, so Coverage must hold exactly Width * Height bytes or later
            // fields would be read from the wrong place.
            out.append(g.Coverage.begin(), g.Coverage.end());
        }
    }
    return out;
}

bool ReadGlyphAtlas(const std::string& bytes, TGlyphAtlas& atlas, std::string& error) {
    atlas.clear();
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
        TAtlasHeight& height = atlas[fontHeight];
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
            // Tested before multiplying: a negative side would turn huge as size_t, and the limit
            // holds one image to 1,048,576 bytes.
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
            // A code point that occurs twice keeps its first image.
            height.Glyphs.emplace(c, std::move(image));
        }
    }
    if (atlas.empty()) {
        error = "the glyph atlas is empty";
        return false;
    }
    return true;
}

} // namespace mirelvon
