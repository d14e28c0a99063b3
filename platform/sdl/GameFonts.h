// The game font: finding "ＭＳ ゴシック" (or a fixed-pitch stand-in) through
// fontconfig, opening it at the label heights the form asks for, and the text
// measurer that gives auto-sizing labels their width and height.
#pragma once

#include "core/Interfaces.h"

#include <SDL_ttf.h>

#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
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
class TGameFonts {
  public:
    explicit TGameFonts(TFontFile file);
    ~TGameFonts();
    TGameFonts(const TGameFonts&) = delete;
    TGameFonts& operator=(const TGameFonts&) = delete;

    struct TSized {
        TTF_Font* Font = nullptr;
        int LineHeight = 0; // the cell height: lines of a label are this far apart
        mutable std::unordered_map<char32_t, int> Advances; // per character, as met
    };
    // Raises EFontMissing when the face cannot be opened at that size.
    const TSized& At(int fontHeight) const;

    // Width in pixels of one line of UTF-8 text (no line breaks). The game
    // font is fixed-pitch and does not kern, so a line is as wide as the
    // advances of its characters added up, which is what shaping the line
    // gives too, at a fraction of the cost (the time readout is measured on
    // every tick).
    int LineWidth(const std::string& line, int fontHeight) const;
    // How far the pen moves past one character.
    int Advance(char32_t c, int fontHeight) const;

    const TFontFile& File() const { return file_; }

  private:
    TFontFile file_;
    double cellPerEm_ = 1.0; // cell height over em size of this face
    mutable std::map<int, TSized> sized_;
};

// The character starting at byte `at` of UTF-8 text, moving `at` past it;
// InvalidChar for a byte sequence that is not UTF-8.
constexpr char32_t InvalidChar = 0xFFFFFFFF;
char32_t NextChar(const std::string& text, std::size_t& at);

// Splits a caption into its lines at CR LF.
std::vector<std::string> SplitLines(const std::string& text);

// Measures label text with the game font: the widest line and the number of
// lines times the cell height, exactly as the renderer lays them out.
class TFontMeasurer final : public ITextMeasurer {
  public:
    explicit TFontMeasurer(const TGameFonts& fonts) : fonts_(fonts) {}
    TSize Measure(const std::string& text, std::int32_t fontHeight) const override;

  private:
    const TGameFonts& fonts_;
};

} // namespace mirelvon::platform
