// Draws the main form's controls as the model holds them: panels with their
// bevels, the playfield picture, and the labels over them. The frame is kept
// in a texture and only the parts that changed are painted again (the trail's
// new pixels, a readout's text), so a tick costs little more than presenting.
// Holds only render caches, which can be thrown away at any time.
#pragma once

#include "core/Form_Game.h"
#include "platform/sdl/GameFonts.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mirelvon::platform {

class TFormRenderer {
  public:
    TFormRenderer(SDL_Renderer* renderer, const TGameFonts& fonts);
    ~TFormRenderer();
    TFormRenderer(const TFormRenderer&) = delete;
    TFormRenderer& operator=(const TFormRenderer&) = delete;

    // Brings the frame up to date with the form: uploads the playfield pixels
    // written since the last call, paints what changed, and presents when
    // anything did or when `exposed` asks for the window to be shown again.
    void Update(TForm_Game& form, bool exposed);
    // Forgets the frame, so that the next update paints everything.
    void Invalidate() { repaintAll_ = true; }
    // Where the frame is shown in the window, scaled by a whole factor; the
    // rest of the window is black. Empty: the whole window.
    void SetPlacement(const SDL_Rect& placement);

    // What a label looks like on screen; two equal looks draw the same pixels.
    struct TLabelLook {
        bool Visible = false;
        SDL_Rect Box{}; // in window coordinates
        TFont Font;
        bool Transparent = true, ShowAccelChar = true;
        TAlignment Alignment = TAlignment::Left;
        std::string Caption;
        bool operator==(const TLabelLook& o) const;
    };

  private:
    // One character of the game font at one height, drawn white (labels
    // tint it with their colour). Text is laid out from these: the font is
    // fixed-pitch and does not kern, so this is how the font engine would
    // place them, without shaping and rendering a new line of text (the time
    // readout) on every tick.
    struct TGlyph {
        SDL_Texture* Texture = nullptr; // null for a blank
        int Width = 0, Height = 0;
        int OriginX = 0; // where the pen stands in the texture
    };

    bool UploadCanvas(TPlayfield& canvas, SDL_Rect& changed);
    void PaintScene(const TForm_Game& form, const SDL_Rect& clip);
    void PaintPanel(const TPanel& panel, const TImage* image, const SDL_Rect& clip);
    void PaintLabel(const TLabel& label, const TPanel& parent);
    const TGlyph& Glyph(int fontHeight, char32_t c);
    void PaintLine(const std::string& line, const TFont& font, int x, int y);
    void Fill(int x, int y, int w, int h, TColor c);
    bool EnsureFrame(int width, int height);

    SDL_Renderer* renderer_;
    const TGameFonts& fonts_;
    SDL_Texture* canvas_ = nullptr; // the playfield
    int canvasWidth_ = 0, canvasHeight_ = 0;
    SDL_Texture* frame_ = nullptr; // the whole client area as last painted
    int frameWidth_ = 0, frameHeight_ = 0;
    bool repaintAll_ = true;
    SDL_Rect placement_{};
    bool placementChanged_ = true;     // the border around the frame is to be drawn
    std::vector<std::int32_t> layout_; // panels, image and client size as last painted
    std::vector<std::pair<const TLabel*, const TPanel*>> labelsOf_; // the form's labels
    std::vector<TLabelLook> labels_;                                // every label as last painted
    std::map<std::pair<int, char32_t>, TGlyph> glyphs_;
};

// The labels of the form in painting order, each with its parent panel.
std::vector<std::pair<const TLabel*, const TPanel*>> LabelsOf(const TForm_Game& form);

} // namespace mirelvon::platform
