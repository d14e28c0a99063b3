// The window's controls as plain data: panels, labels and the playfield image.
// The game's methods change captions, places and visibility; the front end
// draws whatever the model says, and holds no game logic of its own.
#pragma once

#include "core/Interfaces.h"
#include "core/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mirelvon {

struct TFont {
    std::int32_t Height = -15; // negative: character height; positive: cell height
    TColor Color = clBlack;
};

struct TControl {
    std::string Name;
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool Visible = true;
};

enum class TAlignment { Left, Right };

// A caption with its accelerator marks resolved: "&" hides itself and marks
// the next character (underlined); "&&" shows one "&".
struct TAccelText {
    std::string Text;                   // what is shown
    std::vector<std::size_t> Underline; // byte offsets in Text of underlined characters
};
TAccelText ResolveAccel(const std::string& caption);

struct TLabel : TControl {
    std::string Caption; // UTF-8; lines separated by CR LF
    TFont Font;
    bool Transparent = true;
    bool AutoSize = true;
    bool ShowAccelChar = true;
    TAlignment Alignment = TAlignment::Left;

    // The text as shown on screen (accelerator marks removed when they count).
    std::string ShownText() const;
    // Sets the caption and, for an auto-sizing label, its width and height.
    void SetCaption(const std::string& text, const ITextMeasurer& measurer);
    // Measures again with the current caption (after a font change).
    void Resize(const ITextMeasurer& measurer);
};

struct TPanel : TControl {
    std::string Caption;
    TFont Font;
    TColor Color = clBtnFace;
    bool RaisedBevel = true; // a raised bevel one pixel wide
    std::int32_t ClientWidth() const { return Width; }
    std::int32_t ClientHeight() const { return Height; }
};

struct TImage : TControl {};

} // namespace mirelvon
