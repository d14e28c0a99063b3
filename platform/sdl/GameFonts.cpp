// Finding and opening the game font, and drawing its characters.
#include "platform/sdl/GameFonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

namespace mirelvon::platform {

namespace {

// The arrows of the title and name entry texts; a stand-in font must have them.
constexpr Uint32 Arrows[] = {0x2190, 0x2191, 0x2192, 0x2193};

struct TFcPatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using TPatternPtr = std::unique_ptr<FcPattern, TFcPatternFree>;

struct TTtfClose {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using TTtfPtr = std::unique_ptr<TTF_Font, TTtfClose>;

std::string StringOf(FcPattern* p, const char* object, int n = 0) {
    FcChar8* s = nullptr;
    if (FcPatternGetString(p, object, n, &s) != FcResultMatch || s == nullptr) return {};
    return reinterpret_cast<const char*>(s);
}

int IntOf(FcPattern* p, const char* object, int fallback) {
    int v = 0;
    return FcPatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : fallback;
}

bool OneOf(const std::string& s, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return s == n; });
}

// Opens a candidate at a test size; null when the file cannot be read.
TTtfPtr OpenProbe(const std::string& path, int index) {
    return TTtfPtr(TTF_OpenFontIndex(path.c_str(), 24, index));
}

bool HasArrows(TTF_Font* f) {
    return std::all_of(std::begin(Arrows), std::end(Arrows),
                       [&](Uint32 c) { return TTF_GlyphIsProvided32(f, c) != 0; });
}

// Latin letters of one width: the menu lines line up their dashes by
// character count, which a proportional face would break.
bool LatinFixedPitch(TTF_Font* f) {
    int wi = 0, ww = 0, h = 0;
    if (TTF_SizeUTF8(f, "i", &wi, &h) != 0 || TTF_SizeUTF8(f, "W", &ww, &h) != 0) return false;
    return wi == ww && wi > 0;
}

// Asks fontconfig for a family and takes the answer only when the face in the
// file carries one of the wanted family names. The pattern carries the
// Japanese language, without which the Japanese family names are answered
// with a Latin default font.
bool TryFamily(const char* family, std::initializer_list<const char*> accepted, TFontFile& out) {
    TPatternPtr pattern(FcPatternCreate());
    if (!pattern) return false;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    TPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match) return false;
    bool named = false;
    for (int n = 0;; ++n) {
        const std::string f = StringOf(match.get(), FC_FAMILY, n);
        if (f.empty()) break;
        named = named || OneOf(f, accepted);
    }
    if (!named) return false;
    const std::string path = StringOf(match.get(), FC_FILE);
    const int index = IntOf(match.get(), FC_INDEX, 0);
    TTtfPtr probe = OpenProbe(path, index);
    if (!probe) return false;
    const char* opened = TTF_FontFaceFamilyName(probe.get());
    if (opened == nullptr || !OneOf(opened, accepted)) return false;
    out = {path, index, opened};
    return true;
}

// Any fixed-pitch face that has the arrows, best match first.
bool TryAnyFixedPitch(TFontFile& out) {
    TPatternPtr pattern(FcPatternCreate());
    if (!pattern) return false;
    FcPatternAddInteger(pattern.get(), FC_SPACING, FC_MONO);
    FcCharSet* arrows = FcCharSetCreate();
    for (Uint32 c : Arrows)
        FcCharSetAddChar(arrows, c);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, arrows);
    FcCharSetDestroy(arrows);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcFontSet* set = FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result);
    if (set == nullptr) return false;
    bool found = false;
    for (int i = 0; i < set->nfont && !found; ++i) {
        FcPattern* p = set->fonts[i];
        const int spacing = IntOf(p, FC_SPACING, FC_PROPORTIONAL);
        if (spacing != FC_MONO && spacing != FC_DUAL) continue;
        const std::string path = StringOf(p, FC_FILE);
        if (path.empty()) continue;
        const int index = IntOf(p, FC_INDEX, 0);
        TTtfPtr probe = OpenProbe(path, index);
        if (!probe || !HasArrows(probe.get()) || !LatinFixedPitch(probe.get())) continue;
        const char* family = TTF_FontFaceFamilyName(probe.get());
        out = {path, index, family != nullptr ? family : path};
        found = true;
    }
    FcFontSetDestroy(set);
    return found;
}

} // namespace

TFontFile FindGameFont() {
    if (!FcInit()) throw EFontMissing("The font configuration could not be read (fontconfig).");
    TFontFile file;
    if (TryFamily("ＭＳ ゴシック", {"ＭＳ ゴシック", "MS Gothic"}, file)) return file;
    if (TryFamily("IPAGothic", {"IPAGothic", "IPAゴシック"}, file)) return file;
    if (TryAnyFixedPitch(file)) return file;
    throw EFontMissing("No font for the game was found:\n"
                       "neither \"ＭＳ ゴシック\" nor IPAGothic,\n"
                       "nor any fixed-pitch font with the arrow characters.\n"
                       "On Debian or Ubuntu, install the package fonts-ipafont-gothic.");
}

TGameFonts::TGameFonts(TFontFile file) : file_(std::move(file)) {
    // The cell height of a face is a fixed multiple of its em size; read it
    // at a large size so rounding does not blur it.
    constexpr int probeEm = 1000;
    TTtfPtr probe(TTF_OpenFontIndex(file_.Path.c_str(), probeEm, file_.Index));
    if (!probe)
        throw EFontMissing("The font file " + file_.Path +
                           " could not be opened: " + TTF_GetError());
    cellPerEm_ = static_cast<double>(TTF_FontHeight(probe.get())) / probeEm;
    if (!(cellPerEm_ > 0.5 && cellPerEm_ < 3.0)) cellPerEm_ = 1.0;
}

TGameFonts::~TGameFonts() {
    for (auto& [height, sized] : sized_)
        TTF_CloseFont(sized.Font);
}

const TGameFonts::TSized& TGameFonts::At(int fontHeight) const {
    auto it = sized_.find(fontHeight);
    if (it != sized_.end()) return it->second;
    int em = 0, line = 0;
    if (fontHeight < 0) {
        em = -fontHeight;
        line = static_cast<int>(std::lround(em * cellPerEm_));
    } else {
        line = fontHeight;
        em = static_cast<int>(std::lround(fontHeight / cellPerEm_));
    }
    em = std::max(em, 1);
    line = std::max(line, 1);
    TTF_Font* font = TTF_OpenFontIndex(file_.Path.c_str(), em, file_.Index);
    if (font == nullptr)
        throw EFontMissing("The font " + file_.Family + " could not be opened at " +
                           std::to_string(em) + " pixels: " + TTF_GetError());
    return sized_.emplace(fontHeight, TSized{font, line}).first->second;
}

std::int32_t TGameFonts::LineHeight(std::int32_t fontHeight) const {
    return At(fontHeight).LineHeight;
}

std::int32_t TGameFonts::Ascent(std::int32_t fontHeight) const {
    return TTF_FontAscent(At(fontHeight).Font);
}

TGlyphImage TGameFonts::Glyph(std::int32_t fontHeight, char32_t c) const {
    TGlyphImage g;
    TTF_Font* font = At(fontHeight).Font;
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, static_cast<Uint32>(c), &minX, &maxX, &minY, &maxY, &advance) != 0)
        return g; // not in the font: no picture and no advance
    g.Advance = advance;
    if (c == U' ') return g;
    SDL_Surface* drawn =
        TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(c), SDL_Color{0xFF, 0xFF, 0xFF, 0xFF});
    if (drawn == nullptr) return g;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(drawn);
    if (s == nullptr) return g;
    g.Width = s->w;
    g.Height = s->h;
    // A glyph reaching left of its pen position is drawn shifted right.
    g.OriginX = std::max(0, -minX);
    g.Coverage.resize(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h));
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x)
            g.Coverage[static_cast<std::size_t>(y) * s->w + x] =
                static_cast<std::uint8_t>(row[x] >> 24);
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return g;
}

} // namespace mirelvon::platform
