// TEMPORARY until the library paints the frame itself: see InterimPainter.h.
#include "platform/win32/InterimPainter.h"

#include <algorithm>

namespace mirelvon::platform {

namespace {

constexpr TColor BtnHighlight = 0xFFFFFF;
constexpr TColor BtnShadow = 0xA0A0A0;
// Slack on each side of a label's box when its damage is reckoned, since a glyph's picture may
// begin left of the pen.
constexpr int GlyphMargin = 2;

// Decodes one UTF-8 character at `at`, which must be inside the text, and moves `at` past it.
// Malformed bytes give '?', and `at` moves on by at least one in every case, so the callers' loops
// end. `n` is the number of bytes that follow the lead.
char32_t NextChar(const std::string& text, std::size_t& at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    int n = lead < 0x80           ? 0
            : (lead >> 5) == 6    ? 1
            : (lead >> 4) == 0xE  ? 2
            : (lead >> 3) == 0x1E ? 3
                                  : -1;
    if (n <= 0) {
        ++at;
        return n == 0 ? lead : U'?';
    }
    // The mask keeps the lead's payload bits. For E2 86 90, n is 2 and the mask 0x0F, leaving 2;
    // adding 06 gives 0x86, and adding 10 gives 0x2190, the left arrow.
    char32_t c = lead & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
        if (at + static_cast<std::size_t>(k) >= text.size() ||
            (static_cast<unsigned char>(text[at + static_cast<std::size_t>(k)]) & 0xC0) != 0x80) {
            // Skips the lead and the good bytes after it but not the offending one, which is then
            // read as a lead itself.
            at += static_cast<std::size_t>(k);
            return U'?';
        }
        c = (c << 6) | (static_cast<unsigned char>(text[at + static_cast<std::size_t>(k)]) & 0x3F);
    }
    at += static_cast<std::size_t>(n) + 1;
    return c;
}

// Only the pair "\r\n" breaks a line. There is one line more than there are breaks, so empty text
// gives one empty line and still measures one line high.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find("\r\n", start);
        if (at == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, at - start));
        start = at + 2;
    }
}

// Rectangles that do not meet give an inverted result, with Right below Left or Bottom below Top.
// Callers must test Empty() or clamp the width, as Fill does.
TRect Intersect(const TRect& a, const TRect& b) {
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
}

// Writes without checking the frame's bounds, so `clip` must lie within the frame.
void Fill(TFrame& f, const TRect& clip, int x, int y, int w, int h, TColor c) {
    const TRect r = Intersect(clip, {x, y, x + w, y + h});
    for (int yy = r.Top; yy < r.Bottom; ++yy)
        std::fill_n(f.Pixels.begin() + yy * f.Width + r.Left, std::max(r.Right - r.Left, 0), c);
}

// The order matters: Paint matches each label with its look from the last call by position. A new
// label must be listed here beside its parent panel, or it is neither painted nor watched for
// changes.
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

// A label's place is relative to its panel, so the two are added to get frame coordinates.
TRect LabelBox(const TLabel& l, const TPanel& p) {
    return {p.Left + l.Left - GlyphMargin, p.Top + l.Top - GlyphMargin,
            p.Left + l.Left + l.Width + GlyphMargin, p.Top + l.Top + l.Height + GlyphMargin};
}

// Sums up a label as text, and Paint repaints the label when the text differs from last time.
// Place and size must stay the first four numbers, because Paint reads them back to find where the
// label was. A label hidden by itself or by its panel is "-".
std::string LookOf(const TLabel& l, const TPanel& p) {
    if (!l.Visible || !p.Visible) return "-";
    return std::to_string(p.Left + l.Left) + "," + std::to_string(p.Top + l.Top) + "," +
           std::to_string(l.Width) + "," + std::to_string(l.Height) + "," +
           std::to_string(l.Font.Height) + "," + std::to_string(l.Font.Color) + "," +
           (l.ShowAccelChar ? "a" : "") + (l.Alignment == TAlignment::Right ? "r" : "") + l.Caption;
}

// Covers the client size and the place and visibility of the panels and the image. Paint answers a
// difference here with a full repaint, as moved panels uncover more than label boxes can describe.
std::string LayoutOf(const TForm_Game& form) {
    std::string s = std::to_string(form.ClientWidth) + "x" + std::to_string(form.ClientHeight);
    auto control = [&](const TControl& c) {
        s += ";" + std::to_string(c.Visible) + "," + std::to_string(c.Left) + "," +
             std::to_string(c.Top) + "," + std::to_string(c.Width) + "," + std::to_string(c.Height);
    };
    for (const TPanel* p : {&form.Pnl_Head, &form.Pnl_Canvas, &form.Pnl_Name, &form.Pnl_Rank})
        control(*p);
    control(form.Img_Canvas);
    return s;
}

} // namespace

// Each character is fetched from the source once per height. The returned reference stays good
// while others are added, since a std::map does not move its entries.
const TGlyphImage& TGlyphMeasurer::Glyph(std::int32_t fontHeight, char32_t c) const {
    auto it = cache_.find({fontHeight, c});
    if (it == cache_.end())
        it = cache_.emplace(std::make_pair(fontHeight, c), glyphs_.Glyph(fontHeight, c)).first;
    return it->second;
}

std::int32_t TGlyphMeasurer::LineWidth(const std::string& line, std::int32_t fontHeight) const {
    std::int32_t w = 0;
    // NextChar moves `i`, so the loop has no step of its own.
    for (std::size_t i = 0; i < line.size();)
        w += Glyph(fontHeight, NextChar(line, i)).Advance;
    return w;
}

// With advances of 8 and a line height of 16, "AB\r\nC" measures 16 x 32.
TSize TGlyphMeasurer::Measure(const std::string& text, std::int32_t fontHeight) const {
    const std::vector<std::string> lines = SplitLines(text);
    std::int32_t widest = 0;
    for (const std::string& l : lines)
        widest = std::max(widest, LineWidth(l, fontHeight));
    return {widest, static_cast<std::int32_t>(lines.size()) * glyphs_.LineHeight(fontHeight)};
}

// Glyphs are cut to the panel and `clip` but not to the label's own box, so a caption too long for
// its label runs on across the panel.
void TInterimPainter::PaintLabel(const TLabel& label, const TPanel& parent, TFrame& frame,
                                 const TRect& clip) {
    const int left = parent.Left + label.Left, top = parent.Top + label.Top;
    const TRect panelClip = Intersect(
        clip, {parent.Left, parent.Top, parent.Left + parent.Width, parent.Top + parent.Height});
    if (!label.Transparent)
        Fill(frame, panelClip, left, top, label.Width, label.Height, parent.Color);
    const TAccelText shown =
        label.ShowAccelChar ? ResolveAccel(label.Caption) : TAccelText{label.Caption, {}};
    const std::int32_t fh = label.Font.Height;
    const TColor ink = label.Font.Color;
    const int lineHeight = text_.Source().LineHeight(fh);
    const std::vector<std::string> lines = SplitLines(shown.Text);
    // The byte offset of the current line within the whole text, which is how the underline
    // positions are counted. The 2 added after each line stands for the "\r\n" that SplitLines
    // took out.
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const int y = top + static_cast<int>(i) * lineHeight;
        const int x = label.Alignment == TAlignment::Right
                          ? left + label.Width - text_.LineWidth(line, fh)
                          : left;
        int pen = x;
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t charStart = at;
            const TGlyphImage& g = text_.Glyph(fh, NextChar(line, at));
            const TRect box =
                Intersect(panelClip, {pen - g.OriginX, y, pen - g.OriginX + g.Width, y + g.Height});
            for (int yy = box.Top; yy < box.Bottom; ++yy)
                for (int xx = box.Left; xx < box.Right; ++xx) {
                    // Coverage is indexed from the glyph's uncut corner, so a glyph cut at the
                    // left or top still shows the right part of itself.
                    const unsigned a = g.Coverage[static_cast<std::size_t>(
                        (yy - y) * g.Width + (xx - (pen - g.OriginX)))];
                    if (a == 0) continue;
                    TColor& d = frame.Pixels[static_cast<std::size_t>(yy * frame.Width + xx)];
                    // Blends one colour channel by coverage, the 127 rounding to nearest. Ink 0
                    // over 240 at coverage 128 gives (240 * 127 + 127) / 255 = 120. All three
                    // calls read the old pixel, because `d` is assigned only after them.
                    auto mix = [&](int shift) {
                        const unsigned f = (ink >> shift) & 0xFF, b = (d >> shift) & 0xFF;
                        return ((f * a + b * (255 - a) + 127) / 255) << shift;
                    };
                    d = mix(16) | mix(8) | mix(0);
                }
            const bool underlined = std::find(shown.Underline.begin(), shown.Underline.end(),
                                              lineStart + charStart) != shown.Underline.end();
            if (underlined)
                Fill(frame, panelClip, pen, y + text_.Source().Ascent(fh) + 1,
                     std::max(g.Advance, 1), 1, ink);
            pen += g.Advance;
        }
        lineStart += line.size() + 2;
    }
}

// Rebuilds `clip` from back to front: form, then each panel with its image, bevel and labels.
// Starting from the bare background matters, since blending a glyph over its own earlier picture
// would thicken partly covered edges. `clip` must lie within the frame.
void TInterimPainter::Compose(const TForm_Game& form, TFrame& frame, const TRect& clip) {
    Fill(frame, clip, clip.Left, clip.Top, clip.Right - clip.Left, clip.Bottom - clip.Top,
         clBtnFace);
    const auto labels = LabelsOf(form);
    for (const TPanel* p : {&form.Pnl_Head, &form.Pnl_Canvas, &form.Pnl_Name, &form.Pnl_Rank}) {
        if (!p->Visible) continue;
        const TRect area =
            Intersect(clip, {p->Left, p->Top, p->Left + p->Width, p->Top + p->Height});
        if (area.Empty()) continue;
        Fill(frame, area, p->Left, p->Top, p->Width, p->Height, p->Color);
        if (p == &form.Pnl_Canvas && form.Img_Canvas.Visible) {
            const TImage& img = form.Img_Canvas;
            const int x0 = p->Left + img.Left, y0 = p->Top + img.Top;
            // The image is shown unscaled, so the smaller of the control and the canvas sets its
            // extent and rows past the canvas are not read.
            const TRect shown =
                Intersect(area, {x0, y0, x0 + std::min(img.Width, form.Canvas.Width()),
                                 y0 + std::min(img.Height, form.Canvas.Height())});
            for (int y = shown.Top; y < shown.Bottom; ++y)
                std::copy_n(form.Canvas.Pixels().begin() + (y - y0) * form.Canvas.Width() +
                                (shown.Left - x0),
                            std::max(shown.Right - shown.Left, 0),
                            frame.Pixels.begin() + y * frame.Width + shown.Left);
        }
        // Drawn after the image so the edge stays on top of it. The shadow comes second and takes
        // the bottom-left and top-right corners.
        if (p->RaisedBevel) {
            Fill(frame, area, p->Left, p->Top, p->Width, 1, BtnHighlight);
            Fill(frame, area, p->Left, p->Top, 1, p->Height, BtnHighlight);
            Fill(frame, area, p->Left, p->Top + p->Height - 1, p->Width, 1, BtnShadow);
            Fill(frame, area, p->Left + p->Width - 1, p->Top, 1, p->Height, BtnShadow);
        }
        // Labels are painted with their own panel, so a panel later in the list covers the labels
        // of an earlier one where they overlap.
        for (const auto& [l, parent] : labels)
            if (parent == p && l->Visible && !Intersect(LabelBox(*l, *p), area).Empty())
                PaintLabel(*l, *p, frame, area);
    }
}

std::vector<TRect> TInterimPainter::Paint(TForm_Game& form, TFrame& frame, bool all) {
    const TRect canvasDirty = form.Canvas.TakeDirty();
    // Pixels must hold exactly Width * Height entries, as all the drawing indexes by them. The new
    // buffer has no old picture to build on, hence the full repaint.
    if (frame.Width != form.ClientWidth || frame.Height != form.ClientHeight) {
        frame.Width = form.ClientWidth;
        frame.Height = form.ClientHeight;
        frame.Pixels.assign(static_cast<std::size_t>(frame.Width) *
                                static_cast<std::size_t>(frame.Height),
                            clBtnFace);
        all = true;
    }
    const auto labels = LabelsOf(form);
    std::vector<std::string> looks{LayoutOf(form)};
    for (const auto& [l, p] : labels)
        looks.push_back(LookOf(*l, *p));
    std::vector<TRect> damage;
    // On the first call looks_ is empty, so the sizes differ and the whole frame is painted.
    if (!all && looks_.size() == looks.size() && looks_[0] == looks[0]) {
        // Entry 0 is the layout, so look `i` belongs to label `i - 1`.
        for (std::size_t i = 1; i < looks.size(); ++i) {
            if (looks[i] == looks_[i]) continue;
            // The place the label left and the place it took.
            damage.push_back(Intersect({0, 0, frame.Width, frame.Height},
                                       LabelBox(*labels[i - 1].first, *labels[i - 1].second)));
            if (looks_[i] != "-") {
                int x = 0, y = 0, w = 0, h = 0;
                std::sscanf(looks_[i].c_str(), "%d,%d,%d,%d", &x, &y, &w, &h);
                damage.push_back(Intersect(
                    {0, 0, frame.Width, frame.Height},
                    {x - GlyphMargin, y - GlyphMargin, x + w + GlyphMargin, y + h + GlyphMargin}));
            }
        }
        if (!canvasDirty.Empty() && form.Pnl_Canvas.Visible && form.Img_Canvas.Visible) {
            const int x0 = form.Pnl_Canvas.Left + form.Img_Canvas.Left,
                      y0 = form.Pnl_Canvas.Top + form.Img_Canvas.Top;
            // Moves the changed part from canvas to frame coordinates and cuts it to the panel.
            damage.push_back(Intersect({form.Pnl_Canvas.Left, form.Pnl_Canvas.Top,
                                        form.Pnl_Canvas.Left + form.Pnl_Canvas.Width,
                                        form.Pnl_Canvas.Top + form.Pnl_Canvas.Height},
                                       {x0 + canvasDirty.Left, y0 + canvasDirty.Top,
                                        x0 + canvasDirty.Right, y0 + canvasDirty.Bottom}));
        }
    } else {
        damage.push_back({0, 0, frame.Width, frame.Height});
    }
    // An empty result therefore means that nothing changed on the screen.
    std::erase_if(damage, [](const TRect& r) { return r.Empty(); });
    // Rectangles may overlap. Each pass rebuilds its area completely, so a pixel painted twice
    // comes out the same.
    for (const TRect& r : damage)
        Compose(form, frame, r);
    looks_ = std::move(looks);
    return damage;
}

} // namespace mirelvon::platform
