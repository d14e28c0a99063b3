// Raster drawing: fill, frame, 3-pixel lines, copies.
#include "core/Playfield.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace mirelvon {

void TPlayfield::SetSize(std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0) throw std::invalid_argument("negative picture size");
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), clWhite);
    MarkDirty(0, 0, width, height);
}

void TPlayfield::CheckInside(std::int32_t x, std::int32_t y) const {
    if (!Contains(x, y))
        throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") outside the playfield");
}

void TPlayfield::MarkDirty(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    if (r <= l || b <= t) return;
    if (dirty_.Empty()) {
        dirty_ = TRect{l, t, r, b};
        return;
    }
    dirty_.Left = std::min(dirty_.Left, l);
    dirty_.Top = std::min(dirty_.Top, t);
    dirty_.Right = std::max(dirty_.Right, r);
    dirty_.Bottom = std::max(dirty_.Bottom, b);
}

void TPlayfield::FillRect(std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom, TColor c) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    if (right <= left || bottom <= top) return;
    // Walls are mostly narrow and tall: a plain pointer walk beats a call per row.
    const std::size_t w = static_cast<std::size_t>(right - left);
    TColor* row = pixels_.data() + Index(left, top);
    for (std::int32_t y = top; y < bottom; ++y, row += width_)
        for (std::size_t i = 0; i < w; ++i)
            row[i] = c;
    MarkDirty(left, top, right, bottom);
}

void TPlayfield::PaintRow(std::int32_t y, std::span<const std::uint64_t> bits, TColor ink,
                          TColor paper) {
    if (y < 0 || y >= height_)
        throw std::out_of_range("row " + std::to_string(y) + " outside the playfield");
    const std::size_t words = (static_cast<std::size_t>(width_) + 63) / 64;
    if (bits.size() < words)
        throw std::invalid_argument("a row of " + std::to_string(bits.size()) +
                                    " bit words cannot cover " + std::to_string(width_) +
                                    " pixels");
    // A whole row at once: the layouts with many short walls draw their
    // picture row by row from bits instead of stroke by stroke. Four pixels
    // are painted together, copied from a table of the sixteen patterns.
    std::array<std::array<TColor, 4>, 16> patterns;
    for (std::size_t n = 0; n < 16; ++n)
        for (std::size_t k = 0; k < 4; ++k)
            patterns[n][k] = (n >> k & 1) != 0 ? ink : paper;
    TColor* row = pixels_.data() + Index(0, y);
    const std::size_t width = static_cast<std::size_t>(width_);
    std::size_t x = 0;
    for (; x + 64 <= width; x += 64) {
        const std::uint64_t word = bits[x / 64];
        if (word == 0 || word == ~std::uint64_t{0}) { // open floor, or a long wall
            std::fill_n(row + x, 64, word == 0 ? paper : ink);
            continue;
        }
        for (std::size_t g = 0; g < 64; g += 4)
            std::memcpy(row + x + g, patterns[word >> g & 15].data(), sizeof patterns[0]);
    }
    for (; x < width; ++x)
        row[x] = (bits[x / 64] >> (x % 64) & 1) != 0 ? ink : paper;
    MarkDirty(0, y, width_, y + 1);
}

void TPlayfield::FrameAndFill() {
    const std::int32_t w = width_, h = height_;
    FillRect(0, 0, w, h, clWhite);
    // A pen of width 3 centred on the outline (0,0)-(W,H) lies one pixel
    // outside and one inside it: inside the raster that leaves a band two
    // pixels wide along each edge.
    constexpr std::int32_t band = PenWidth - PenWidth / 2; // 2
    FillRect(0, 0, w, band, clRed);
    FillRect(0, h - band, w, h, clRed);
    FillRect(0, 0, band, h, clRed);
    FillRect(w - band, 0, w, h, clRed);
}

void TPlayfield::Line(TPoint p, TPoint q, TColor c) {
    constexpr std::int32_t half = PenWidth / 2; // 1
    // Work in 64 bits: callers may pass points far outside the raster.
    const std::int64_t x0 = p.X, y0 = p.Y, x1 = q.X, y1 = q.Y;
    auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -1, INT32_MAX / 2));
    };
    if (x0 == x1 || y0 == y1) {
        // Horizontal and vertical segments (all the builders draw): one rectangle.
        const std::int64_t l = std::min(x0, x1), r = std::max(x0, x1);
        const std::int64_t t = std::min(y0, y1), b = std::max(y0, y1);
        if (x0 == x1)
            FillRect(clamp32(l - half), clamp32(t), clamp32(r + half + 1), clamp32(b + 1), c);
        else
            FillRect(clamp32(l), clamp32(t - half), clamp32(r + 1), clamp32(b + half + 1), c);
        return;
    }
    // A diagonal: walk the centre line and paint a span PenWidth across it,
    // horizontal for steep lines and vertical for flat ones.
    const std::int64_t dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
    const std::int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const bool steep = dy > dx;
    std::int64_t err = (steep ? dy : dx) / 2;
    std::int64_t x = x0, y = y0;
    const std::int64_t steps = steep ? dy : dx;
    for (std::int64_t i = 0; i <= steps; ++i) {
        if (steep)
            FillRect(clamp32(x - half), clamp32(y), clamp32(x + half + 1), clamp32(y + 1), c);
        else
            FillRect(clamp32(x), clamp32(y - half), clamp32(x + 1), clamp32(y + half + 1), c);
        if (steep) {
            y += sy;
            err -= dx;
            if (err < 0) {
                x += sx;
                err += dy;
            }
        } else {
            x += sx;
            err -= dy;
            if (err < 0) {
                y += sy;
                err += dx;
            }
        }
    }
}

void TPlayfield::CopyFrom(const TPlayfield& source) {
    if (&source == this) return;
    width_ = source.width_;
    height_ = source.height_;
    pixels_ = source.pixels_;
    MarkDirty(0, 0, width_, height_);
}

} // namespace mirelvon
