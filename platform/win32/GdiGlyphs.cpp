// The game font through GDI. GDI answers a face it does not have with some
// other font without saying so, so the face really opened is read back with
// GetTextFaceW and the next name is tried when it is not the one asked for.
// Characters come from GetGlyphOutlineW as one-bit pictures: "ＭＳ ゴシック"
// at the label heights is drawn by the desktop from its own hand-made bitmaps,
// without smoothing, and that is what the player sees here too.
#include "platform/win32/GdiGlyphs.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace mirelvon::platform {

const wchar_t* const GameFontFaces[] = {L"ＭＳ ゴシック", L"MS Gothic",   L"IPAGothic",
                                        L"IPAゴシック",   L"Courier New", nullptr};

namespace {

// The game font is asked for with the Japanese character set; a stand-in
// with any, since GDI weighs the set above the name and would otherwise pass
// over a Latin stand-in for some other face that has the Japanese set.
DWORD CharSetOf(const wchar_t* face) {
    return face == GameFontFaces[0] || face == GameFontFaces[1] ? SHIFTJIS_CHARSET
                                                                : DEFAULT_CHARSET;
}

HFONT MakeFont(std::int32_t height, const wchar_t* face) {
    // The heights follow GDI's own rule, which is the game's: negative for
    // the character height, positive for the cell height.
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, CharSetOf(face),
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                       FIXED_PITCH | FF_MODERN, face);
}

std::wstring FaceOf(HDC dc) {
    wchar_t name[LF_FACESIZE + 1] = {};
    const int n = GetTextFaceW(dc, LF_FACESIZE, name);
    return std::wstring(name, static_cast<std::size_t>(std::max(n - 1, 0)));
}

bool HasArrows(HDC dc) {
    const wchar_t arrows[] = L"\u2190\u2191\u2192\u2193A";
    WORD index[5] = {};
    if (GetGlyphIndicesW(dc, arrows, 5, index, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
        return false;
    return std::none_of(std::begin(index), std::end(index), [](WORD i) { return i == 0xFFFF; });
}

// The identity matrix GetGlyphOutlineW wants.
const MAT2 Identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

} // namespace

TGdiGlyphs::TGdiGlyphs() {
    dc_ = CreateCompatibleDC(nullptr);
    if (dc_ == nullptr) throw std::runtime_error("No drawing context for the game font.");
    // The first face that GDI really has, under the name asked for; when none
    // is there, whatever GDI offers for the first name.
    for (const wchar_t* const* face = GameFontFaces; *face != nullptr; ++face) {
        HFONT f = MakeFont(-16, *face);
        if (f == nullptr) continue;
        HGDIOBJ old = SelectObject(dc_, f);
        const std::wstring got = FaceOf(dc_);
        const bool usable = _wcsicmp(got.c_str(), *face) == 0 && HasArrows(dc_);
        SelectObject(dc_, old);
        DeleteObject(f);
        if (usable) {
            face_ = *face;
            break;
        }
    }
    if (face_ == nullptr) face_ = GameFontFaces[0];
    const std::wstring note = std::wstring(L"Mirelvon: the game font is ") + face_ + L"\n";
    OutputDebugStringW(note.c_str());
}

TGdiGlyphs::~TGdiGlyphs() {
    for (auto& [height, sized] : sized_)
        DeleteObject(sized.Font);
    DeleteDC(dc_);
}

const TGdiGlyphs::TSized& TGdiGlyphs::At(std::int32_t fontHeight) const {
    auto it = sized_.find(fontHeight);
    if (it == sized_.end()) {
        TSized s;
        s.Font = MakeFont(fontHeight, face_);
        if (s.Font == nullptr)
            throw std::runtime_error("The game font could not be made at height " +
                                     std::to_string(fontHeight) + ".");
        SelectObject(dc_, s.Font);
        GetTextMetricsW(dc_, &s.Metrics);
        it = sized_.emplace(fontHeight, s).first;
    }
    SelectObject(dc_, it->second.Font);
    return it->second;
}

std::int32_t TGdiGlyphs::LineHeight(std::int32_t fontHeight) const {
    return At(fontHeight).Metrics.tmHeight;
}

std::int32_t TGdiGlyphs::Ascent(std::int32_t fontHeight) const {
    return At(fontHeight).Metrics.tmAscent;
}

TGlyphImage TGdiGlyphs::Glyph(std::int32_t fontHeight, char32_t c) const {
    const TSized& sized = At(fontHeight);
    TGlyphImage g;
    // The game's texts stay in the Basic Multilingual Plane; anything past it
    // shows as the font's own "missing" character.
    const UINT ch = c <= 0xFFFF ? static_cast<UINT>(c) : 0xFFFDu;
    GLYPHMETRICS gm{};
    const DWORD size = GetGlyphOutlineW(dc_, ch, GGO_BITMAP, &gm, 0, nullptr, &Identity);
    if (size == GDI_ERROR) {
        // No picture at all: a blank as wide as a half-width character.
        g.Advance = sized.Metrics.tmAveCharWidth;
        return g;
    }
    g.Advance = gm.gmCellIncX;
    if (size == 0) return g; // a blank such as the space
    std::vector<std::uint8_t> bits(size);
    if (GetGlyphOutlineW(dc_, ch, GGO_BITMAP, &gm, size, bits.data(), &Identity) == GDI_ERROR)
        return g;

    // The picture's rows are DWORD-aligned, one bit a pixel, the first row at
    // the black box's top (gmptGlyphOrigin.y above the baseline).
    const int boxW = static_cast<int>(gm.gmBlackBoxX), boxH = static_cast<int>(gm.gmBlackBoxY);
    const int stride = ((boxW + 31) / 32) * 4;
    const int left = std::min(0, static_cast<int>(gm.gmptGlyphOrigin.x));
    const int right = std::max(static_cast<int>(gm.gmptGlyphOrigin.x) + boxW, 1);
    const int cell = sized.Metrics.tmHeight;
    const int top = sized.Metrics.tmAscent - gm.gmptGlyphOrigin.y; // row of the box's top
    g.Width = right - left;
    g.Height = std::max(cell, top + boxH);
    g.OriginX = -left;
    g.Coverage.assign(static_cast<std::size_t>(g.Width) * static_cast<std::size_t>(g.Height), 0);
    for (int y = 0; y < boxH; ++y) {
        const int row = top + y;
        if (row < 0 || row >= g.Height) continue;
        for (int x = 0; x < boxW; ++x) {
            if (static_cast<std::size_t>(y * stride + x / 8) >= bits.size()) break;
            if ((bits[static_cast<std::size_t>(y * stride + x / 8)] & (0x80 >> (x % 8))) == 0)
                continue;
            const int col = gm.gmptGlyphOrigin.x + x - left;
            g.Coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(g.Width) +
                       static_cast<std::size_t>(col)] = 255;
        }
    }
    return g;
}

} // namespace mirelvon::platform
