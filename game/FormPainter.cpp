// Painting the form into its frame, one clip rectangle at a time: the form's
// face, then each visible panel (its picture, its face around it, its bevel,
// its labels), so a rectangle painted again shows exactly what a whole new
// frame would there.
#include "game/FormPainter.h"

#include <algorithm>

namespace mirelvon {

namespace {

// Glyphs may reach a pixel or two past the box the measurer gave their label.
constexpr std::int32_t GlyphMargin = 2;

// Right and Bottom are exclusive. Rectangles that do not meet come out inverted, not zeroed:
// columns 0 to 10 and 20 to 30 give Left 20, Right 10. Callers test Empty() or rely on loops from
// Left to Right that then make no pass.
TRect Intersect(const TRect& a, const TRect& b) {
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
}

TRect Box(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    return {x, y, x + w, y + h};
}

TRect Grown(const TRect& r, std::int32_t by) {
    return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by};
}

// Where the picture of the playfield shows in the frame, if it shows.
TRect PictureBox(const TForm_Game& form) {
    const TImage& img = form.Img_Canvas;
    if (!form.Pnl_Canvas.Visible || !img.Visible) return {};
    return Box(form.Pnl_Canvas.Left + img.Left, form.Pnl_Canvas.Top + img.Top,
               std::min(img.Width, form.Canvas.Width()),
               std::min(img.Height, form.Canvas.Height()));
}

// The box of the ring around the dot, or an empty one where none shows: only
// in the colour-blind palette, while a stage runs or waits for its start.
TRect DotMarkBox(const TForm_Game& form, std::int32_t palette) {
    if (palette != PaletteColourBlind || form.GameState != gsPlaying || form.Paused) return {};
    if (!form.Canvas.Contains(form.CurPos.X, form.CurPos.Y)) return {};
    const TRect shown = PictureBox(form);
    if (shown.Empty()) return {};
    const std::int32_t side = 2 * DotMarkOuter + 1;
    // Cut to the picture, so the ring stays off the panel's face and PaintDotMark asks the canvas
    // just for pixels it has.
    return Intersect(Box(shown.Left + form.CurPos.X - DotMarkOuter,
                         shown.Top + form.CurPos.Y - DotMarkOuter, side, side),
                     shown);
}

// Panels, image, client size, the pause cover: any change there repaints
// the whole frame.
std::vector<std::int32_t> LayoutOf(const TForm_Game& form) {
    // Flattened to plain numbers in a fixed order, so Update can find a change with one comparison
    // against the list of its last call. Labels are not in it: LookOf covers them, so a new
    // caption costs its own box and not the whole frame.
    std::vector<std::int32_t> v{form.ClientWidth, form.ClientHeight, form.Paused ? 1 : 0};
    // Room for all of it: 3 values, 7 for each of the four panels and 5 for the image make 36.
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

// A copy of what decides a label's pixels, in frame coordinates, for Update to compare with the
// next call's. A label on a hidden panel counts as hidden, and a hidden one keeps the defaults,
// which the comparison does not look at.
TFormPainter::TLabelLook LookOf(const TLabel& l, const TPanel& parent) {
    TFormPainter::TLabelLook look;
    look.Visible = l.Visible && parent.Visible;
    if (!look.Visible) return look;
    look.Box = Box(parent.Left + l.Left, parent.Top + l.Top, l.Width, l.Height);
    look.Font = l.Font;
    look.Transparent = l.Transparent;
    look.ShowAccelChar = l.ShowAccelChar;
    look.Alignment = l.Alignment;
    look.Caption = l.Caption;
    return look;
}

// The length of the UTF-8 character starting with this byte.
std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

} // namespace

// Swaps the wall and goal colours on an exact match and passes others through. It is applied while
// copying to the frame; the canvas keeps the game's own colours, which PaintDotMark's floor test
// relies on.
TColor PresentedColour(TColor c, std::int32_t palette) {
    if (palette != PaletteColourBlind) return c;
    if (c == clRed) return clSafeWall;
    if (c == clLime) return clSafeGoal;
    return c;
}

// The palette is in neither the layout list nor the label looks, so Update would not notice a
// change of colours by itself; the flag makes it repaint everything. Setting the same palette
// again costs nothing.
void TFormPainter::SetPalette(std::int32_t palette) {
    if (palette == palette_) return;
    palette_ = palette;
    repaintAll_ = true;
}

// Two hidden looks are equal whatever else they hold, so a caption changed while its label is
// hidden causes no repaint; showing the label later does.
bool TFormPainter::TLabelLook::operator==(const TLabelLook& o) const {
    if (Visible != o.Visible) return false;
    if (!Visible) return true;
    return Box == o.Box && Font.Height == o.Font.Height && Font.Color == o.Font.Color &&
           Transparent == o.Transparent && ShowAccelChar == o.ShowAccelChar &&
           Alignment == o.Alignment && Caption == o.Caption;
}

// Pairs each label with the panel its position is relative to. The order matters twice: Update
// matches looks with the last call's by index, so it must be the same every time, and within a
// panel later labels paint over earlier ones.
std::vector<std::pair<const TLabel*, const TPanel*>> LabelsOf(const TForm_Game& form) {
    return {{&form.Lbl_Stage, &form.Pnl_Head},     {&form.Lbl_Mode, &form.Pnl_Head},
            {&form.Lbl_Rest, &form.Pnl_Head},      {&form.Lbl_Score, &form.Pnl_Head},
            {&form.Lbl_Message, &form.Pnl_Canvas}, {&form.Lbl_maker, &form.Pnl_Canvas},
            {&form.Lbl_Keys, &form.Pnl_Canvas},    {&form.Lbl_Head, &form.Pnl_Name},
            {&form.Lbl_Rank, &form.Pnl_Name},      {&form.Lbl_Name, &form.Pnl_Name},
            {&form.Lbl_NamePos, &form.Pnl_Name},   {&form.Lbl_NameMes, &form.Pnl_Name},
            {&form.Lbl_RankHead, &form.Pnl_Rank},  {&form.Lbl_Rank1, &form.Pnl_Rank},
            {&form.Lbl_Rank2, &form.Pnl_Rank},     {&form.Lbl_Rank3, &form.Pnl_Rank},
            {&form.Lbl_Rank4, &form.Pnl_Rank},     {&form.Lbl_Rank5, &form.Pnl_Rank}};
}

// Takes any size: PaintPanel passes strips whose width or height may come out zero or negative,
// and these draw nothing. The clip has to lie within the frame, since rows and columns index the
// pixels directly; Update sees to that by cutting damage to the frame.
void TFormPainter::Fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, TColor c,
                        const TRect& clip) {
    if (w <= 0 || h <= 0) return;
    const TRect r = Intersect(Box(x, y, w, h), clip);
    if (r.Empty()) return;
    for (std::int32_t row = r.Top; row < r.Bottom; ++row) {
        TColor* p = frame_.Pixels.data() + static_cast<std::size_t>(row) * frame_.Width;
        std::fill(p + r.Left, p + r.Right, c);
    }
}

// Draws one line with y as its top and x as the pen's start. NextChar moves i on, so the loop has
// no step of its own. Glyphs outside the clip still advance the pen, which keeps the rest of the
// line in place.
void TFormPainter::PaintLine(const std::string& line, const TFont& font, std::int32_t x,
                             std::int32_t y, const TRect& clip) {
    std::int32_t pen = x;
    for (std::size_t i = 0; i < line.size();) {
        const TGlyphImage& g = glyphs_.Glyph(font.Height, NextChar(line, i));
        const TRect at = Box(pen - g.OriginX, y, g.Width, g.Height);
        const TRect r = Intersect(at, clip);
        for (std::int32_t row = r.Top; row < r.Bottom; ++row) {
            const std::uint8_t* cover =
                g.Coverage.data() + static_cast<std::size_t>(row - at.Top) * g.Width - at.Left;
            TColor* p = frame_.Pixels.data() + static_cast<std::size_t>(row) * frame_.Width;
            // Blending starts from the pixel already there, so the background has to be repainted
            // first; a label drawn again over its old self would blend with its own edges.
            for (std::int32_t col = r.Left; col < r.Right; ++col)
                if (cover[col] != 0) p[col] = BlendGlyph(p[col], font.Color, cover[col]);
        }
        pen += g.Advance;
    }
}

void TFormPainter::PaintLabel(const TLabel& label, const TPanel& parent, const TRect& clip) {
    const std::int32_t left = parent.Left + label.Left;
    const std::int32_t top = parent.Top + label.Top;
    if (!label.Transparent) Fill(left, top, label.Width, label.Height, parent.Color, clip);

    const TAccelText shown =
        label.ShowAccelChar ? ResolveAccel(label.Caption) : TAccelText{label.Caption, {}};
    const std::int32_t height = label.Font.Height;
    const std::vector<std::string> lines = SplitLines(shown.Text);
    std::size_t lineStart = 0; // byte offset of the line in shown.Text
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::int32_t y = top + static_cast<std::int32_t>(i) * glyphs_.LineHeight(height);
        const std::int32_t x = label.Alignment == TAlignment::Right
                                   ? left + label.Width - glyphs_.LineWidth(line, height)
                                   : left;
        PaintLine(line, label.Font, x, y, clip);
        // An accelerator mark underlines the character after it.
        for (std::size_t u : shown.Underline) {
            if (u < lineStart || u >= lineStart + line.size()) continue;
            const std::size_t at = u - lineStart;
            const std::size_t len = Utf8Length(static_cast<unsigned char>(line[at]));
            const std::int32_t x0 = glyphs_.LineWidth(line.substr(0, at), height);
            const std::int32_t x1 = glyphs_.LineWidth(line.substr(0, at + len), height);
            Fill(x + x0, y + glyphs_.Ascent(height) + 1, std::max(x1 - x0, 1), 1, label.Font.Color,
                 clip);
        }
        // The 2 skips the CR LF between lines: in "AB", CR LF, "CD" the second line starts at byte
        // 4, the offset the underline list uses for C.
        lineStart += line.size() + 2;
    }
}

// Paints the picture or face first and the bevel last, so the bevel stays visible over a picture
// that reaches the panel's border.
void TFormPainter::PaintPanel(const TPanel& panel, const TImage* image, const TPlayfield& canvas,
                              const TRect& clip) {
    if (!panel.Visible) return;
    const TRect area = Intersect(Box(panel.Left, panel.Top, panel.Width, panel.Height), clip);
    if (area.Empty()) return;
    const bool picture =
        image != nullptr && image->Visible && canvas.Width() > 0 && canvas.Height() > 0;
    bool covered = false;
    if (picture) {
        // Not stretched: the picture shows from the image's top-left corner.
        const std::int32_t w = std::min(image->Width, canvas.Width());
        const std::int32_t h = std::min(image->Height, canvas.Height());
        const std::int32_t x0 = panel.Left + image->Left, y0 = panel.Top + image->Top;
        if (w > 0 && h > 0) {
            const TRect shown = Box(x0, y0, w, h);
            const TRect r = Intersect(shown, area);
            for (std::int32_t row = r.Top; row < r.Bottom; ++row) {
                // Offset so that source and target rows take the same frame column: with x0 at 20,
                // frame column 25 reads canvas column 5.
                const TColor* src = canvas.Pixels().data() +
                                    static_cast<std::size_t>(row - y0) * canvas.Width() - x0;
                TColor* dst = frame_.Pixels.data() + static_cast<std::size_t>(row) * frame_.Width;
                if (palette_ == PaletteGame)
                    std::copy(src + r.Left, src + r.Right, dst + r.Left);
                else
                    for (std::int32_t col = r.Left; col < r.Right; ++col)
                        dst[col] = PresentedColour(src[col], palette_);
            }
            // When the picture fills all of the area to paint, as with a piece of trail well
            // inside it, the face needs no strips.
            covered = r == area;
        }
        // Four strips, right, below, left and above, overlapping at the corners. For a panel over
        // columns 0 to 100 and a picture over 10 to 90, the right and left strips are 10 wide
        // each; where the picture reaches past an edge the size turns negative and Fill skips it.
        if (!covered) {
            // The panel's face shows around the picture.
            Fill(x0 + w, panel.Top, panel.Left + panel.Width - (x0 + w), panel.Height, panel.Color,
                 area);
            Fill(panel.Left, y0 + h, panel.Width, panel.Top + panel.Height - (y0 + h), panel.Color,
                 area);
            Fill(panel.Left, panel.Top, x0 - panel.Left, panel.Height, panel.Color, area);
            Fill(panel.Left, panel.Top, panel.Width, y0 - panel.Top, panel.Color, area);
        }
    } else {
        Fill(panel.Left, panel.Top, panel.Width, panel.Height, panel.Color, area);
    }
    if (panel.RaisedBevel) {
        // Shadow goes on after highlight, so it wins the two corners they share, top right and
        // bottom left.
        Fill(panel.Left, panel.Top, panel.Width, 1, clBtnHighlight, area);
        Fill(panel.Left, panel.Top, 1, panel.Height, clBtnHighlight, area);
        Fill(panel.Left, panel.Top + panel.Height - 1, panel.Width, 1, clBtnShadow, area);
        Fill(panel.Left + panel.Width - 1, panel.Top, 1, panel.Height, clBtnShadow, area);
    }
}

// Rebuilds the clip from the back forwards: form's face, panels with their labels, ring, header
// mark, pause cover, key card. Each layer paints over what came before, so moving one changes what
// hides what. Nothing from the old frame survives within the clip.
void TFormPainter::PaintScene(const TForm_Game& form, const TRect& clip) {
    Fill(clip.Left, clip.Top, clip.Right - clip.Left, clip.Bottom - clip.Top, clBtnFace,
         clip); // the form's own face
    const auto labels = LabelsOf(form);
    const std::pair<const TPanel*, const TImage*> panels[] = {{&form.Pnl_Head, nullptr},
                                                              {&form.Pnl_Canvas, &form.Img_Canvas},
                                                              {&form.Pnl_Name, nullptr},
                                                              {&form.Pnl_Rank, nullptr}};
    for (const auto& [panel, image] : panels) {
        if (!panel->Visible) continue;
        PaintPanel(*panel, image, form.Canvas, clip);
        // The labels over the panel, clipped to it.
        const TRect area =
            Intersect(Box(panel->Left, panel->Top, panel->Width, panel->Height), clip);
        if (area.Empty()) continue;
        for (const auto& [label, parent] : labels) {
            if (parent != panel || !label->Visible) continue;
            // Grown by the same margin as Update's damage, so a neighbour whose glyphs overhang
            // into the clip is drawn again too.
            const TRect box = Grown(Box(panel->Left + label->Left, panel->Top + label->Top,
                                        label->Width, label->Height),
                                    GlyphMargin);
            if (!Intersect(box, area).Empty()) PaintLabel(*label, *panel, area);
        }
    }
    if (!mark_.Empty()) PaintDotMark(form, Intersect(mark_, clip));
    if (!headerMark_.empty() && form.Pnl_Head.Visible) PaintHeaderMark(form, clip);
    if (form.Paused) PaintPauseCover(form, clip);
    if (!form.KeyCard.empty()) PaintKeyCard(form, clip);
}

void TFormPainter::SetHeaderMark(const std::string& mark) {
    if (mark == headerMark_) return;
    headerMark_ = mark;
    repaintAll_ = true;
}

void TFormPainter::PaintHeaderMark(const TForm_Game& form, const TRect& clip) {
    // In the header's font and the message colour, where the mode label
    // stands: that label never shows a text, and the stage's number ends
    // before it.
    const TPanel& head = form.Pnl_Head;
    const TRect area = Intersect(Box(head.Left, head.Top, head.Width, head.Height), clip);
    if (area.Empty()) return;
    PaintLine(headerMark_, {head.Font.Height, clBlue}, head.Left + form.Lbl_Mode.Left,
              head.Top + form.Lbl_Mode.Top, area);
}

void TFormPainter::PaintDotMark(const TForm_Game& form, const TRect& clip) {
    // A ring on the floor around the dot, so walls, goal and trail still
    // show as they are.
    const TRect shown = PictureBox(form);
    const std::int32_t cx = shown.Left + form.CurPos.X, cy = shown.Top + form.CurPos.Y;
    for (std::int32_t row = clip.Top; row < clip.Bottom; ++row)
        for (std::int32_t col = clip.Left; col < clip.Right; ++col) {
            // Squared distances need no root, and both radii are included: with radii 3 and 5, an
            // offset of (3, 4) gives 25 and is drawn, (2, 2) gives 8 and is not.
            const std::int32_t d2 = (col - cx) * (col - cx) + (row - cy) * (row - cy);
            if (d2 < DotMarkInner * DotMarkInner || d2 > DotMarkOuter * DotMarkOuter) continue;
            // Asks the canvas, not the frame, where labels or palette colours may already lie over
            // the floor.
            if (form.Canvas.PixelAt(col - shown.Left, row - shown.Top) != clWhite) continue;
            frame_.Pixels[static_cast<std::size_t>(row) * frame_.Width + col] = clSafeMark;
        }
}

void TFormPainter::PaintPauseCover(const TForm_Game& form, const TRect& clip) {
    // The playfield hidden behind the panel's face, so a pause is no time to
    // study the layout, with the message font's lines in the middle.
    const TRect shown = PictureBox(form);
    if (shown.Empty()) return;
    const TRect area = Intersect(shown, clip);
    if (area.Empty()) return;
    Fill(area.Left, area.Top, area.Right - area.Left, area.Bottom - area.Top, form.Pnl_Canvas.Color,
         area);
    const TFont font = form.Lbl_Message.Font;
    const std::string lines[] = {"Paused", "", "Resume - P"};
    const std::int32_t lineHeight = glyphs_.LineHeight(font.Height);
    // A third of the spare height goes above the text: 280 high with lines of 20 gives (280 - 60)
    // / 3 = 73, a little above centre.
    const std::int32_t top =
        shown.Top + (shown.Bottom - shown.Top - lineHeight * static_cast<std::int32_t>(3)) / 3;
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        const std::int32_t x =
            shown.Left + (shown.Right - shown.Left - glyphs_.LineWidth(line, font.Height)) / 2;
        PaintLine(line, font, x, top + i * lineHeight, area);
    }
}

void TFormPainter::PaintKeyCard(const TForm_Game& form, const TRect& clip) {
    // A raised card over the whole form, in the form's own font: a heading
    // in the message colour, then each key and what it does.
    const std::int32_t w = frame_.Width, h = frame_.Height;
    Fill(0, 0, w, h, clBtnFace, clip);
    Fill(0, 0, w, 1, clBtnHighlight, clip);
    Fill(0, 0, 1, h, clBtnHighlight, clip);
    Fill(0, h - 1, w, 1, clBtnShadow, clip);
    Fill(w - 1, 0, 1, h, clBtnShadow, clip);
    const std::int32_t height = form.FormFont.Height;
    const std::int32_t lineHeight = glyphs_.LineHeight(height);
    constexpr std::int32_t Margin = 16, KeyColumn = 200;
    std::int32_t y = Margin / 2;
    for (std::size_t i = 0; i < form.KeyCard.size(); ++i, y += lineHeight) {
        const std::string& line = form.KeyCard[i];
        const TFont font{height, i == 0 ? clBlue : clBlack};
        // A tab parts the key from its action: "P", tab, "Pause" puts P at 16 and Pause at 216.
        // Without a tab, find gives npos and substr takes the whole line.
        const std::size_t tab = line.find('\t');
        PaintLine(line.substr(0, tab), font, Margin, y, clip);
        if (tab != std::string::npos)
            PaintLine(line.substr(tab + 1), font, Margin + KeyColumn, y, clip);
    }
}

// Brings the frame up to date and returns the rectangles painted, all within the frame; an empty
// list means nothing changed. It compares the form with the state kept from the last call, gathers
// damage, runs PaintScene over each piece, then stores the new state for the next comparison.
std::vector<TRect> TFormPainter::Update(TForm_Game& form) {
    const TRect canvasChange = form.Canvas.TakeDirty();
    if (frame_.Width != form.ClientWidth || frame_.Height != form.ClientHeight) {
        frame_.Width = std::max(form.ClientWidth, 0);
        frame_.Height = std::max(form.ClientHeight, 0);
        frame_.Pixels.assign(static_cast<std::size_t>(frame_.Width) * frame_.Height, clBtnFace);
        repaintAll_ = true;
    }
    std::vector<std::int32_t> layout = LayoutOf(form);
    if (layout != layout_ || form.KeyCard != card_) repaintAll_ = true;
    const TRect mark = DotMarkBox(form, palette_);

    // Labels whose look changed: the place they left and the place they took.
    const auto labels = LabelsOf(form);
    std::vector<TLabelLook> looks;
    looks.reserve(labels.size());
    for (const auto& [label, parent] : labels)
        looks.push_back(LookOf(*label, *parent));
    std::vector<TRect> damage;
    if (!repaintAll_) {
        for (std::size_t i = 0; i < looks.size(); ++i) {
            if (i < labels_.size() && looks[i] == labels_[i]) continue;
            if (i < labels_.size() && labels_[i].Visible)
                damage.push_back(Grown(labels_[i].Box, GlyphMargin));
            if (looks[i].Visible) damage.push_back(Grown(looks[i].Box, GlyphMargin));
        }
        // The trail's new pixels, where the picture shows.
        if (!canvasChange.Empty() && form.Pnl_Canvas.Visible && form.Img_Canvas.Visible) {
            const TImage& img = form.Img_Canvas;
            const std::int32_t x0 = form.Pnl_Canvas.Left + img.Left;
            const std::int32_t y0 = form.Pnl_Canvas.Top + img.Top;
            const TRect shown = Box(x0, y0, std::min(img.Width, form.Canvas.Width()),
                                    std::min(img.Height, form.Canvas.Height()));
            // Moved from canvas to frame coordinates: a change at columns 5 to 8 with x0 at 20
            // becomes 25 to 28. The cut drops changes the image is too small to show.
            damage.push_back(Intersect({canvasChange.Left + x0, canvasChange.Top + y0,
                                        canvasChange.Right + x0, canvasChange.Bottom + y0},
                                       shown));
        }
        // The ring around the dot: where it was and where it is now.
        if (!(mark == mark_)) {
            if (!mark_.Empty()) damage.push_back(mark_);
            if (!mark.Empty()) damage.push_back(mark);
        }
    }
    if (repaintAll_) damage.assign(1, Box(0, 0, frame_.Width, frame_.Height));
    // Set after the old ring's place has gone into damage and before PaintScene, which draws the
    // ring from it.
    mark_ = mark;

    std::vector<TRect> painted;
    const TRect whole = Box(0, 0, frame_.Width, frame_.Height);
    // Pieces may overlap; PaintScene rebuilds each from the form's face up, so a place painted
    // twice comes out the same.
    for (const TRect& d : damage) {
        const TRect r = Intersect(d, whole);
        if (r.Empty()) continue;
        PaintScene(form, r);
        painted.push_back(r);
    }
    layout_ = std::move(layout);
    labels_ = std::move(looks);
    card_ = form.KeyCard;
    // Cleared only after painting, so a request from SetPalette or SetHeaderMark holds until an
    // Update has served it.
    repaintAll_ = false;
    return painted;
}

} // namespace mirelvon
