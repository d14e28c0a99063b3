// Drawing the form: button-face panels with one-pixel raised bevels, the
// playfield from its top-left corner, transparent labels in the game font;
// painted into a frame texture where only the changed parts are redone.
#include "platform/sdl/FormRenderer.h"

#include <algorithm>
#include <stdexcept>

namespace mirelvon::platform {

namespace {

constexpr TColor BtnHighlight = 0xFFFFFF;
constexpr TColor BtnShadow = 0xA0A0A0;
// Glyphs may reach a pixel or two past the box the measurer gave their label.
constexpr int GlyphMargin = 2;

// Panels, image and client size: any change there repaints the whole frame.
std::vector<std::int32_t> LayoutOf(const TForm_Game& form) {
    std::vector<std::int32_t> v{form.ClientWidth, form.ClientHeight};
    v.reserve(40);
    auto control = [&](const TControl& c) {
        v.insert(v.end(), {c.Visible ? 1 : 0, c.Left, c.Top, c.Width, c.Height});
    };
    for (const TPanel* p : {&form.Pnl_Head, &form.Pnl_Canvas, &form.Pnl_Name, &form.Pnl_Rank}) {
        control(*p);
        v.push_back(static_cast<std::int32_t>(p->Color));
        v.push_back(p->RaisedBevel ? 1 : 0);
    }
    control(form.Img_Canvas);
    return v;
}

TFormRenderer::TLabelLook LookOf(const TLabel& l, const TPanel& parent) {
    TFormRenderer::TLabelLook look;
    look.Visible = l.Visible && parent.Visible;
    if (!look.Visible) return look;
    look.Box = {parent.Left + l.Left, parent.Top + l.Top, l.Width, l.Height};
    look.Font = l.Font;
    look.Transparent = l.Transparent;
    look.ShowAccelChar = l.ShowAccelChar;
    look.Alignment = l.Alignment;
    look.Caption = l.Caption;
    return look;
}

SDL_Rect Grown(const SDL_Rect& r, int by) {
    return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by};
}

// The length of the UTF-8 character starting with this byte.
std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

} // namespace

bool TFormRenderer::TLabelLook::operator==(const TLabelLook& o) const {
    if (Visible != o.Visible) return false;
    if (!Visible) return true;
    return Box.x == o.Box.x && Box.y == o.Box.y && Box.w == o.Box.w && Box.h == o.Box.h &&
           Font.Height == o.Font.Height && Font.Color == o.Font.Color &&
           Transparent == o.Transparent && ShowAccelChar == o.ShowAccelChar &&
           Alignment == o.Alignment && Caption == o.Caption;
}

std::vector<std::pair<const TLabel*, const TPanel*>> LabelsOf(const TForm_Game& form) {
    return {{&form.Lbl_Stage, &form.Pnl_Head},     {&form.Lbl_Mode, &form.Pnl_Head},
            {&form.Lbl_Rest, &form.Pnl_Head},      {&form.Lbl_Score, &form.Pnl_Head},
            {&form.Lbl_Message, &form.Pnl_Canvas}, {&form.Lbl_maker, &form.Pnl_Canvas},
            {&form.Lbl_Head, &form.Pnl_Name},      {&form.Lbl_Rank, &form.Pnl_Name},
            {&form.Lbl_Name, &form.Pnl_Name},      {&form.Lbl_NamePos, &form.Pnl_Name},
            {&form.Lbl_NameMes, &form.Pnl_Name},   {&form.Lbl_RankHead, &form.Pnl_Rank},
            {&form.Lbl_Rank1, &form.Pnl_Rank},     {&form.Lbl_Rank2, &form.Pnl_Rank},
            {&form.Lbl_Rank3, &form.Pnl_Rank},     {&form.Lbl_Rank4, &form.Pnl_Rank},
            {&form.Lbl_Rank5, &form.Pnl_Rank}};
}

TFormRenderer::TFormRenderer(SDL_Renderer* renderer, const TGameFonts& fonts)
    : renderer_(renderer), fonts_(fonts) {}

TFormRenderer::~TFormRenderer() {
    if (canvas_ != nullptr) SDL_DestroyTexture(canvas_);
    if (frame_ != nullptr) SDL_DestroyTexture(frame_);
    for (auto& [key, glyph] : glyphs_)
        if (glyph.Texture != nullptr) SDL_DestroyTexture(glyph.Texture);
}

bool TFormRenderer::UploadCanvas(TPlayfield& canvas, SDL_Rect& changed) {
    const TRect dirty = canvas.TakeDirty();
    if (canvas_ == nullptr || canvasWidth_ != canvas.Width() || canvasHeight_ != canvas.Height()) {
        if (canvas_ != nullptr) SDL_DestroyTexture(canvas_);
        canvas_ = nullptr;
        canvasWidth_ = canvas.Width();
        canvasHeight_ = canvas.Height();
        changed = {0, 0, canvasWidth_, canvasHeight_};
        if (canvasWidth_ <= 0 || canvasHeight_ <= 0) return true;
        // 0x00RRGGBB words: the raster's own layout, copied row by row.
        canvas_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    canvasWidth_, canvasHeight_);
        if (canvas_ == nullptr)
            throw std::runtime_error(std::string("The playfield texture could not be made: ") +
                                     SDL_GetError());
        SDL_UpdateTexture(canvas_, &changed, canvas.Pixels().data(), canvasWidth_ * 4);
        return true;
    }
    if (dirty.Empty()) return false;
    changed = {dirty.Left, dirty.Top, dirty.Right - dirty.Left, dirty.Bottom - dirty.Top};
    const TColor* first =
        canvas.Pixels().data() +
        static_cast<std::size_t>(dirty.Top) * static_cast<std::size_t>(canvasWidth_) +
        static_cast<std::size_t>(dirty.Left);
    SDL_UpdateTexture(canvas_, &changed, first, canvasWidth_ * 4);
    return true;
}

bool TFormRenderer::EnsureFrame(int width, int height) {
    if (frame_ != nullptr && frameWidth_ == width && frameHeight_ == height) return false;
    if (frame_ != nullptr) SDL_DestroyTexture(frame_);
    frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width,
                               height);
    if (frame_ == nullptr)
        throw std::runtime_error(std::string("The window's frame could not be made: ") +
                                 SDL_GetError());
    frameWidth_ = width;
    frameHeight_ = height;
    return true;
}

void TFormRenderer::Fill(int x, int y, int w, int h, TColor c) {
    if (w <= 0 || h <= 0) return;
    SDL_SetRenderDrawColor(renderer_, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 0xFF);
    const SDL_Rect r{x, y, w, h};
    SDL_RenderFillRect(renderer_, &r);
}

const TFormRenderer::TGlyph& TFormRenderer::Glyph(int fontHeight, char32_t c) {
    auto it = glyphs_.find({fontHeight, c});
    if (it != glyphs_.end()) return it->second;
    TGlyph g;
    TTF_Font* font = fonts_.At(fontHeight).Font;
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (c != U' ' && TTF_GlyphMetrics32(font, static_cast<Uint32>(c), &minX, &maxX, &minY, &maxY,
                                        &advance) == 0) {
        if (SDL_Surface* s = TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(c),
                                                       SDL_Color{0xFF, 0xFF, 0xFF, 0xFF})) {
            g.Texture = SDL_CreateTextureFromSurface(renderer_, s);
            g.Width = s->w;
            g.Height = s->h;
            // A glyph reaching left of its pen position is drawn shifted right.
            g.OriginX = std::max(0, -minX);
            SDL_FreeSurface(s);
            if (g.Texture != nullptr) SDL_SetTextureBlendMode(g.Texture, SDL_BLENDMODE_BLEND);
        }
    }
    return glyphs_.emplace(std::make_pair(fontHeight, c), g).first->second;
}

void TFormRenderer::PaintLine(const std::string& line, const TFont& font, int x, int y) {
    int pen = x;
    for (std::size_t i = 0; i < line.size();) {
        char32_t c = NextChar(line, i);
        if (c == InvalidChar) c = U'?';
        const TGlyph& g = Glyph(font.Height, c);
        if (g.Texture != nullptr) {
            SDL_SetTextureColorMod(g.Texture, (font.Color >> 16) & 0xFF, (font.Color >> 8) & 0xFF,
                                   font.Color & 0xFF);
            const SDL_Rect dst{pen - g.OriginX, y, g.Width, g.Height};
            SDL_RenderCopy(renderer_, g.Texture, nullptr, &dst);
        }
        pen += fonts_.Advance(c, font.Height);
    }
}

void TFormRenderer::PaintLabel(const TLabel& label, const TPanel& parent) {
    if (!label.Visible) return;
    const int left = parent.Left + label.Left;
    const int top = parent.Top + label.Top;
    if (!label.Transparent) Fill(left, top, label.Width, label.Height, parent.Color);

    const TAccelText shown =
        label.ShowAccelChar ? ResolveAccel(label.Caption) : TAccelText{label.Caption, {}};
    const TGameFonts::TSized& sized = fonts_.At(label.Font.Height);
    const std::vector<std::string> lines = SplitLines(shown.Text);
    std::size_t lineStart = 0; // byte offset of the line in shown.Text
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const int y = top + static_cast<int>(i) * sized.LineHeight;
        const int x = label.Alignment == TAlignment::Right
                          ? left + label.Width - fonts_.LineWidth(line, label.Font.Height)
                          : left;
        PaintLine(line, label.Font, x, y);
        // An accelerator mark underlines the character after it.
        for (std::size_t u : shown.Underline) {
            if (u < lineStart || u >= lineStart + line.size()) continue;
            const std::size_t at = u - lineStart;
            const std::size_t len = Utf8Length(static_cast<unsigned char>(line[at]));
            const int x0 = fonts_.LineWidth(line.substr(0, at), label.Font.Height);
            const int x1 = fonts_.LineWidth(line.substr(0, at + len), label.Font.Height);
            Fill(x + x0, y + TTF_FontAscent(sized.Font) + 1, std::max(x1 - x0, 1), 1,
                 label.Font.Color);
        }
        lineStart += line.size() + 2;
    }
}

void TFormRenderer::PaintPanel(const TPanel& panel, const TImage* image, const SDL_Rect& clip) {
    if (!panel.Visible) return;
    const SDL_Rect box{panel.Left, panel.Top, panel.Width, panel.Height};
    SDL_Rect area;
    if (SDL_IntersectRect(&box, &clip, &area) == SDL_FALSE) return;
    SDL_RenderSetClipRect(renderer_, &area);
    bool covered = false;
    if (image != nullptr && image->Visible && canvas_ != nullptr) {
        // Not stretched: the picture shows from the image's top-left corner.
        const int w = std::min(image->Width, canvasWidth_),
                  h = std::min(image->Height, canvasHeight_);
        if (w > 0 && h > 0) {
            const SDL_Rect src{0, 0, w, h};
            const SDL_Rect dst{panel.Left + image->Left, panel.Top + image->Top, w, h};
            SDL_RenderCopy(renderer_, canvas_, &src, &dst);
            SDL_Rect rest;
            covered = SDL_IntersectRect(&dst, &area, &rest) == SDL_TRUE && rest.w == area.w &&
                      rest.h == area.h;
        }
    }
    if (!covered) {
        // The panel's face shows around (or instead of) the picture.
        if (image != nullptr && image->Visible && canvas_ != nullptr) {
            const int w = std::min(image->Width, canvasWidth_),
                      h = std::min(image->Height, canvasHeight_);
            const int x0 = panel.Left + image->Left, y0 = panel.Top + image->Top;
            Fill(x0 + w, panel.Top, panel.Left + panel.Width - (x0 + w), panel.Height, panel.Color);
            Fill(panel.Left, y0 + h, panel.Width, panel.Top + panel.Height - (y0 + h), panel.Color);
            Fill(panel.Left, panel.Top, x0 - panel.Left, panel.Height, panel.Color);
            Fill(panel.Left, panel.Top, panel.Width, y0 - panel.Top, panel.Color);
        } else {
            Fill(panel.Left, panel.Top, panel.Width, panel.Height, panel.Color);
        }
    }
    if (panel.RaisedBevel) {
        Fill(panel.Left, panel.Top, panel.Width, 1, BtnHighlight);
        Fill(panel.Left, panel.Top, 1, panel.Height, BtnHighlight);
        Fill(panel.Left, panel.Top + panel.Height - 1, panel.Width, 1, BtnShadow);
        Fill(panel.Left + panel.Width - 1, panel.Top, 1, panel.Height, BtnShadow);
    }
    const auto& labels = labelsOf_;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const auto [l, parent] = labels[i];
        if (parent != &panel || !l->Visible) continue;
        const SDL_Rect lb =
            Grown({panel.Left + l->Left, panel.Top + l->Top, l->Width, l->Height}, GlyphMargin);
        if (SDL_HasIntersection(&lb, &area) == SDL_TRUE) PaintLabel(*l, panel);
    }
}

void TFormRenderer::PaintScene(const TForm_Game& form, const SDL_Rect& clip) {
    SDL_RenderSetClipRect(renderer_, &clip);
    Fill(clip.x, clip.y, clip.w, clip.h, clBtnFace); // the form's own face
    PaintPanel(form.Pnl_Head, nullptr, clip);
    PaintPanel(form.Pnl_Canvas, &form.Img_Canvas, clip);
    PaintPanel(form.Pnl_Name, nullptr, clip);
    PaintPanel(form.Pnl_Rank, nullptr, clip);
    SDL_RenderSetClipRect(renderer_, nullptr);
}

void TFormRenderer::SetPlacement(const SDL_Rect& placement) {
    if (placement.x == placement_.x && placement.y == placement_.y && placement.w == placement_.w &&
        placement.h == placement_.h)
        return;
    placement_ = placement;
    placementChanged_ = true;
}

void TFormRenderer::Update(TForm_Game& form, bool exposed) {
    exposed = exposed || placementChanged_;
    std::vector<SDL_Rect> damage;
    SDL_Rect canvasChange{};
    const bool canvasChanged = UploadCanvas(form.Canvas, canvasChange);
    if (EnsureFrame(form.ClientWidth, form.ClientHeight)) repaintAll_ = true;

    std::vector<std::int32_t> layout = LayoutOf(form);
    if (layout != layout_) repaintAll_ = true;

    // Labels whose look changed: the place they left and the place they took.
    if (labelsOf_.empty()) labelsOf_ = LabelsOf(form);
    const auto& labels = labelsOf_;
    std::vector<TLabelLook> looks;
    looks.reserve(labels.size());
    for (const auto& [label, parent] : labels)
        looks.push_back(LookOf(*label, *parent));
    if (!repaintAll_) {
        for (std::size_t i = 0; i < looks.size(); ++i) {
            if (i < labels_.size() && looks[i] == labels_[i]) continue;
            if (i < labels_.size() && labels_[i].Visible)
                damage.push_back(Grown(labels_[i].Box, GlyphMargin));
            if (looks[i].Visible) damage.push_back(Grown(looks[i].Box, GlyphMargin));
        }
        // The trail's new pixels, where the picture shows.
        if (canvasChanged && form.Pnl_Canvas.Visible && form.Img_Canvas.Visible) {
            const TImage& img = form.Img_Canvas;
            const SDL_Rect shown{form.Pnl_Canvas.Left + img.Left, form.Pnl_Canvas.Top + img.Top,
                                 std::min(img.Width, canvasWidth_),
                                 std::min(img.Height, canvasHeight_)};
            SDL_Rect moved{canvasChange.x + shown.x, canvasChange.y + shown.y, canvasChange.w,
                           canvasChange.h};
            SDL_Rect visible;
            if (SDL_IntersectRect(&moved, &shown, &visible) == SDL_TRUE) damage.push_back(visible);
        }
    }
    if (repaintAll_) damage.assign(1, SDL_Rect{0, 0, frameWidth_, frameHeight_});
    if (damage.empty() && !exposed) return;

    if (!damage.empty()) {
        SDL_SetRenderTarget(renderer_, frame_);
        for (const SDL_Rect& r : damage)
            PaintScene(form, r);
        SDL_SetRenderTarget(renderer_, nullptr);
        layout_ = std::move(layout);
        labels_ = std::move(looks);
        repaintAll_ = false;
    }
    if (exposed) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0xFF);
        SDL_RenderClear(renderer_);
        placementChanged_ = false;
    }
    SDL_RenderCopy(renderer_, frame_, nullptr, placement_.w > 0 ? &placement_ : nullptr);
    SDL_RenderPresent(renderer_);
}

} // namespace mirelvon::platform
