// Drawing the form: button-face panels with one-pixel raised bevels, the
// playfield from its top-left corner, transparent labels in the game font.
#include "platform/FormRenderer.h"

#include <algorithm>

namespace mirelvon::platform {

namespace {

// The raised look comes from where these go: DrawPanel puts the highlight on the top and left
// edges and the shadow on the bottom and right ones.
constexpr TColor BtnHighlight = 0xFFFFFF;
constexpr TColor BtnShadow = 0xA0A0A0;

// The sign after the name carries the visibility, and the comma after each number keeps neighbours
// apart, so 1 then 23 does not read like 12 then 3.
void AppendControl(std::string& s, const TControl& c) {
    s += c.Name;
    s += c.Visible ? '+' : '-';
    for (std::int32_t v : {c.Left, c.Top, c.Width, c.Height}) {
        s += std::to_string(v);
        s += ',';
    }
}

void AppendLabel(std::string& s, const TLabel& l) {
    AppendControl(s, l);
    // A hidden label adds nothing beyond its name, visibility and bounds, so a new caption or font
    // on it causes no redraw until it is shown.
    if (!l.Visible) return;
    s += std::to_string(l.Font.Height) + ',' + std::to_string(l.Font.Color) + ',';
    s += l.Transparent ? 'T' : 'O';
    s += l.ShowAccelChar ? 'A' : 'P';
    s += l.Alignment == TAlignment::Right ? 'R' : 'L';
    s += l.Caption;
    // The zero byte ends the caption, which has no fixed length, so its text cannot run into the
    // name of the next control.
    s += '\0';
}

void AppendPanel(std::string& s, const TPanel& p) {
    AppendControl(s, p);
    s += std::to_string(p.Color) + (p.RaisedBevel ? "B" : "F") + ';';
}

// The length of the UTF-8 character starting with this byte.
std::size_t Utf8Length(unsigned char lead) {
    // The tests must run from the highest bound down, since a lead byte of 0xF0 also passes the
    // lower ones. An up arrow starts with 0xE2 and gives 3; ASCII, and a stray continuation byte,
    // give 1.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

} // namespace

// The result is only compared for equality, never parsed. Playfield pixels are not part of it:
// UploadCanvas reports those. A label on a hidden panel still counts, so changing one asks for a
// redraw that looks the same.
std::string ControlsSignature(const TForm_Game& form) {
    std::string s;
    s.reserve(1024);
    s += std::to_string(form.ClientWidth) + 'x' + std::to_string(form.ClientHeight) + ';';
    for (const TPanel* p : {&form.Pnl_Head, &form.Pnl_Canvas, &form.Pnl_Name, &form.Pnl_Rank})
        AppendPanel(s, *p);
    AppendControl(s, form.Img_Canvas);
    for (const TLabel* l :
         {&form.Lbl_Stage, &form.Lbl_Mode, &form.Lbl_Rest, &form.Lbl_Score, &form.Lbl_Message,
          &form.Lbl_maker, &form.Lbl_Head, &form.Lbl_Rank, &form.Lbl_Name, &form.Lbl_NamePos,
          &form.Lbl_NameMes, &form.Lbl_RankHead, &form.Lbl_Rank1, &form.Lbl_Rank2, &form.Lbl_Rank3,
          &form.Lbl_Rank4, &form.Lbl_Rank5})
        AppendLabel(s, *l);
    return s;
}

// The renderer and the fonts are borrowed, so both must outlive this object.
TFormRenderer::TFormRenderer(SDL_Renderer* renderer, const TGameFonts& fonts)
    : renderer_(renderer), fonts_(fonts) {}

// The textures belong to this object and the renderer does not. The renderer has to be destroyed
// later, because SDL frees a renderer's textures along with it.
TFormRenderer::~TFormRenderer() {
    if (canvas_ != nullptr) SDL_DestroyTexture(canvas_);
    for (auto& [key, line] : lines_)
        SDL_DestroyTexture(line.Texture);
}

bool TFormRenderer::UploadCanvas(TPlayfield& canvas) {
    const TRect dirty = canvas.TakeDirty();
    // A new size needs a new texture and a full copy, whatever the dirty rectangle says, as a
    // fresh texture holds no earlier pixels.
    if (canvas_ == nullptr || canvasWidth_ != canvas.Width() || canvasHeight_ != canvas.Height()) {
        if (canvas_ != nullptr) SDL_DestroyTexture(canvas_);
        canvas_ = nullptr;
        canvasWidth_ = canvas.Width();
        canvasHeight_ = canvas.Height();
        // With no area there is no texture to make. canvas_ stays null, which DrawPanel takes as
        // no picture, and true is returned because the old picture is gone.
        if (canvasWidth_ <= 0 || canvasHeight_ <= 0) return true;
        // 0x00RRGGBB words: the raster's own layout, copied row by row.
        canvas_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    canvasWidth_, canvasHeight_);
        if (canvas_ == nullptr)
            throw std::runtime_error(std::string("The playfield texture could not be made: ") +
                                     SDL_GetError());
        const SDL_Rect all{0, 0, canvasWidth_, canvasHeight_};
        SDL_UpdateTexture(canvas_, &all, canvas.Pixels().data(), canvasWidth_ * 4);
        return true;
    }
    if (dirty.Empty()) return false;
    const SDL_Rect r{dirty.Left, dirty.Top, dirty.Right - dirty.Left, dirty.Bottom - dirty.Top};
    // Right and Bottom are exclusive. The copy starts at the rectangle's first pixel but keeps the
    // pitch of a whole row: with a width of 100, Top 2 and Left 5 it starts at element 205, and
    // each next row lies 400 bytes on.
    const TColor* first =
        canvas.Pixels().data() +
        static_cast<std::size_t>(dirty.Top) * static_cast<std::size_t>(canvasWidth_) +
        static_cast<std::size_t>(dirty.Left);
    SDL_UpdateTexture(canvas_, &r, first, canvasWidth_ * 4);
    return true;
}

// Before the first Draw drawn_ is empty, which no signature is, so the first call returns true.
bool TFormRenderer::ControlsChanged(const TForm_Game& form) const {
    return ControlsSignature(form) != drawn_;
}

void TFormRenderer::Fill(int x, int y, int w, int h, TColor c) {
    if (w <= 0 || h <= 0) return;
    SDL_SetRenderDrawColor(renderer_, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 0xFF);
    const SDL_Rect r{x, y, w, h};
    SDL_RenderFillRect(renderer_, &r);
}

// Finds the line in the cache or renders it. Height and colour are in the key because both are
// baked into the texture; the text comes last, so commas in it do no harm. "Go!" at height 16 in
// black is "16,0,Go!". The pointer holds until Draw drops the entry. A failure gives null and is
// not cached, so the next frame tries again.
const TFormRenderer::TLineTexture* TFormRenderer::LineTexture(const std::string& line,
                                                              const TFont& font) {
    std::string key = std::to_string(font.Height) + ',' + std::to_string(font.Color) + ',' + line;
    auto it = lines_.find(key);
    if (it == lines_.end()) {
        const SDL_Color color{static_cast<Uint8>((font.Color >> 16) & 0xFF),
                              static_cast<Uint8>((font.Color >> 8) & 0xFF),
                              static_cast<Uint8>(font.Color & 0xFF), 0xFF};
        SDL_Surface* surface =
            TTF_RenderUTF8_Blended(fonts_.At(font.Height).Font, line.c_str(), color);
        if (surface == nullptr) return nullptr;
        TLineTexture t;
        t.Texture = SDL_CreateTextureFromSurface(renderer_, surface);
        t.Width = surface->w;
        t.Height = surface->h;
        SDL_FreeSurface(surface);
        if (t.Texture == nullptr) return nullptr;
        it = lines_.emplace(std::move(key), t).first;
    }
    // Hits and new entries are both stamped; without this, Draw would drop the texture at the end
    // of the frame.
    it->second.UsedInFrame = frame_;
    return &it->second;
}

// Label positions are relative to the panel, so the panel's corner is added to each.
void TFormRenderer::DrawLabel(const TLabel& label, const TPanel& parent) {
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
        const int width = fonts_.LineWidth(line, label.Font.Height);
        const int x = label.Alignment == TAlignment::Right ? left + label.Width - width : left;
        if (!line.empty()) {
            if (const TLineTexture* t = LineTexture(line, label.Font)) {
                const SDL_Rect dst{x, y, t->Width, t->Height};
                SDL_RenderCopy(renderer_, t->Texture, nullptr, &dst);
            }
        }
        // An accelerator mark underlines the character after it.
        for (std::size_t u : shown.Underline) {
            // Underline offsets count bytes in the whole text, so each line picks out those that
            // fall inside it and makes them relative to its own start.
            if (u < lineStart || u >= lineStart + line.size()) continue;
            const std::size_t at = u - lineStart;
            const std::size_t len = Utf8Length(static_cast<unsigned char>(line[at]));
            // The mark runs between the widths of the text before the character and of the text
            // including it, and is at least one pixel wide.
            const int x0 = fonts_.LineWidth(line.substr(0, at), label.Font.Height);
            const int x1 = fonts_.LineWidth(line.substr(0, at + len), label.Font.Height);
            Fill(x + x0, y + TTF_FontAscent(sized.Font) + 1, std::max(x1 - x0, 1), 1,
                 label.Font.Color);
        }
        // The two extra bytes stand for the line break, so the offsets hold only for text whose
        // lines are parted by a two-byte break. In "ab", break, "cd" the second line starts at 4.
        lineStart += line.size() + 2;
    }
}

// Paints from back to front: background, picture, bevel, labels. The clip keeps long labels and
// the picture inside the panel. canvasOwner is null for panels without a playfield.
void TFormRenderer::DrawPanel(const TPanel& panel, std::initializer_list<const TLabel*> labels,
                              const TForm_Game* canvasOwner) {
    if (!panel.Visible) return;
    Fill(panel.Left, panel.Top, panel.Width, panel.Height, panel.Color);
    const SDL_Rect clip{panel.Left, panel.Top, panel.Width, panel.Height};
    SDL_RenderSetClipRect(renderer_, &clip);
    if (canvasOwner != nullptr && canvasOwner->Img_Canvas.Visible && canvas_ != nullptr) {
        // Not stretched: the picture shows from the image's top-left corner.
        const TImage& img = canvasOwner->Img_Canvas;
        // The smaller size wins, so a picture smaller than the image leaves the panel colour
        // showing and a larger one is cut off.
        const int w = std::min(img.Width, canvasWidth_), h = std::min(img.Height, canvasHeight_);
        if (w > 0 && h > 0) {
            const SDL_Rect src{0, 0, w, h};
            const SDL_Rect dst{panel.Left + img.Left, panel.Top + img.Top, w, h};
            SDL_RenderCopy(renderer_, canvas_, &src, &dst);
        }
    }
    if (panel.RaisedBevel) {
        Fill(panel.Left, panel.Top, panel.Width, 1, BtnHighlight);
        Fill(panel.Left, panel.Top, 1, panel.Height, BtnHighlight);
        // The shadow comes after the highlight and so takes the two corners they share, top right
        // and bottom left.
        Fill(panel.Left, panel.Top + panel.Height - 1, panel.Width, 1, BtnShadow);
        Fill(panel.Left + panel.Width - 1, panel.Top, 1, panel.Height, BtnShadow);
    }
    for (const TLabel* l : labels)
        DrawLabel(*l, panel);
    SDL_RenderSetClipRect(renderer_, nullptr);
}

// Shows the playfield as last uploaded, so UploadCanvas has to run first for new pixels to appear.
// The frame number goes up before anything is drawn, so that lines used now differ from those last
// used earlier.
void TFormRenderer::Draw(const TForm_Game& form) {
    ++frame_;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, (clBtnFace >> 16) & 0xFF, (clBtnFace >> 8) & 0xFF,
                           clBtnFace & 0xFF, 0xFF);
    SDL_RenderClear(renderer_);
    DrawPanel(form.Pnl_Head, {&form.Lbl_Stage, &form.Lbl_Mode, &form.Lbl_Rest, &form.Lbl_Score},
              nullptr);
    DrawPanel(form.Pnl_Canvas, {&form.Lbl_Message, &form.Lbl_maker}, &form);
    DrawPanel(
        form.Pnl_Name,
        {&form.Lbl_Head, &form.Lbl_Rank, &form.Lbl_Name, &form.Lbl_NamePos, &form.Lbl_NameMes},
        nullptr);
    DrawPanel(form.Pnl_Rank,
              {&form.Lbl_RankHead, &form.Lbl_Rank1, &form.Lbl_Rank2, &form.Lbl_Rank3,
               &form.Lbl_Rank4, &form.Lbl_Rank5},
              nullptr);
    SDL_RenderPresent(renderer_);
    drawn_ = ControlsSignature(form);
    // Text no longer on screen is dropped, so the cache stays as small as the form.
    for (auto it = lines_.begin(); it != lines_.end();) {
        if (it->second.UsedInFrame != frame_) {
            // The entry does not free its texture itself, so it is destroyed before the erase,
            // which hands back the next position to go on from.
            SDL_DestroyTexture(it->second.Texture);
            it = lines_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace mirelvon::platform
