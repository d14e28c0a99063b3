// Draws the main form's controls as the model holds them: panels with their
// bevels, the playfield picture, and the labels over them. Holds only render
// caches (the playfield texture and the text of each label line), which can be
// thrown away at any time.
#pragma once

#include "platform/GameFonts.h"
#include "ui/Form_Game.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace mirelvon::platform {

class TFormRenderer {
  public:
    TFormRenderer(SDL_Renderer* renderer, const TGameFonts& fonts);
    ~TFormRenderer();
    TFormRenderer(const TFormRenderer&) = delete;
    TFormRenderer& operator=(const TFormRenderer&) = delete;

    // Copies the playfield pixels written since the last call into the
    // texture; true when there were any.
    bool UploadCanvas(TPlayfield& canvas);
    // True when some control differs from the last frame drawn.
    bool ControlsChanged(const TForm_Game& form) const;
    // Draws the whole form and presents the frame.
    void Draw(const TForm_Game& form);

  private:
    struct TLineTexture {
        SDL_Texture* Texture = nullptr;
        int Width = 0, Height = 0;
        std::uint64_t UsedInFrame = 0;
    };

    void DrawPanel(const TPanel& panel, std::initializer_list<const TLabel*> labels,
                   const TForm_Game* canvasOwner);
    void DrawLabel(const TLabel& label, const TPanel& parent);
    const TLineTexture* LineTexture(const std::string& line, const TFont& font);
    void Fill(int x, int y, int w, int h, TColor c);

    SDL_Renderer* renderer_;
    const TGameFonts& fonts_;
    SDL_Texture* canvas_ = nullptr;
    int canvasWidth_ = 0, canvasHeight_ = 0;
    std::unordered_map<std::string, TLineTexture> lines_;
    std::uint64_t frame_ = 0;
    std::string drawn_; // the controls as last drawn
};

// The controls as a string that changes whenever what is drawn would change.
std::string ControlsSignature(const TForm_Game& form);

} // namespace mirelvon::platform
