// Small helpers the layout builders share: extended-precision geometry cut to
// pixel coordinates, the goal stretch, walls gathered as bits and painted
// row by row, and the check that a build can start.
#pragma once

#include "core/Arith.h"
#include "core/Extended.h"
#include "core/Playfield.h"
#include "core/Types.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mirelvon::layout {

inline Extended Ext(std::int32_t v) {
    return Extended::FromInt(v);
}

// Trunc of an extended value, as a pixel coordinate.
inline std::int32_t Trunc32(Extended v) {
    return Narrow32(Trunc(v));
}

// The goal: a lime line along the right edge from row g0 to row g1, over the
// red band.
inline void DrawGoal(TPlayfield& field, std::int32_t g0, std::int32_t g1) {
    field.Line({field.Width() - 1, g0}, {field.Width() - 1, g1}, clLime);
}

// A stretch of pixels from..to along a pixel row, cut to the raster and
// prepared as bits: Head goes into word First, every word between First and
// Last is full, and Tail goes into word Last. A stretch within one word has
// no Tail (Last is First + 1), and one entirely outside the raster no bits.
struct TSpan {
    std::size_t First = 0, Last = 1;
    std::uint64_t Head = 0, Tail = 0;
};

// The walls of one row or one column of a layout that all cover the same
// pixel rows, gathered as one row of bits before they are laid over the
// picture.
class TWallLine {
  public:
    explicit TWallLine(std::size_t words) : bits_(words + 1, 0) {}

    void Clear() { std::fill(bits_.begin(), bits_.end(), 0); }

    // Marks the span as wall when wall is true. Deciding by a mask instead
    // of a branch: whether a maze cell's side is closed is anybody's guess.
    void MarkWhen(const TSpan& span, bool wall) {
        const std::uint64_t all = 0 - static_cast<std::uint64_t>(wall);
        bits_[span.First] |= span.Head & all;
        for (std::size_t w = span.First + 1; w < span.Last; ++w)
            bits_[w] |= all;
        bits_[span.Last] |= span.Tail & all;
    }

    const std::uint64_t* Bits() const { return bits_.data(); }

  private:
    std::vector<std::uint64_t> bits_; // one spare word for a span's Tail
};

// The frame and the red walls of a layout, gathered as one row of bits per
// pixel row and then painted over the floor in a single pass: exactly the
// pixels that FrameAndFill followed by every wall drawn with the pen three
// pixels wide would leave, without a stroke per wall. Only for layouts whose
// walls are all red with nothing else drawn among them.
class TWallPicture {
  public:
    explicit TWallPicture(const TPlayfield& field)
        : width_(field.Width()), height_(field.Height()),
          words_((static_cast<std::size_t>(width_) + 63) / 64),
          rows_(static_cast<std::size_t>(height_) * words_, 0) {
        // The frame: a band two pixels wide along each edge.
        constexpr std::int32_t band = PenWidth - PenWidth / 2;
        TWallLine line = Line();
        line.MarkWhen(Span(0, band - 1), true);
        line.MarkWhen(Span(width_ - band, width_ - 1), true);
        Lay(line, 0, height_ - 1);
        line.MarkWhen(Span(0, width_ - 1), true);
        Lay(line, 0, band - 1);
        Lay(line, height_ - band, height_ - 1);
    }

    TWallLine Line() const { return TWallLine(words_); }

    // Pixels from..to of a row, both included; whatever lies outside the
    // raster is cut off, as the pen's is.
    TSpan Span(std::int32_t from, std::int32_t to) const {
        from = std::max(from, 0);
        to = std::min(to, width_ - 1);
        if (from > to) return {};
        TSpan span;
        span.First = static_cast<std::size_t>(from) / 64;
        const std::size_t last = static_cast<std::size_t>(to) / 64;
        const std::uint64_t head = ~std::uint64_t{0} << (from % 64);
        const std::uint64_t tail = ~std::uint64_t{0} >> (63 - to % 64);
        if (last == span.First) {
            span.Head = head & tail;
            span.Last = span.First + 1;
        } else {
            span.Head = head;
            span.Tail = tail;
            span.Last = last;
        }
        return span;
    }

    // Lays the line's walls over pixel rows top..bottom, both included, cut
    // to the raster.
    void Lay(const TWallLine& line, std::int32_t top, std::int32_t bottom) {
        top = std::max(top, 0);
        bottom = std::min(bottom, height_ - 1);
        const std::uint64_t* bits = line.Bits();
        for (std::int32_t y = top; y <= bottom; ++y) {
            std::uint64_t* row = rows_.data() + static_cast<std::size_t>(y) * words_;
            for (std::size_t w = 0; w < words_; ++w)
                row[w] |= bits[w];
        }
    }

    // Paints every row: red where a wall or the frame lies, white elsewhere.
    void Paint(TPlayfield& field) const {
        for (std::int32_t y = 0; y < height_; ++y)
            field.PaintRow(y,
                           std::span<const std::uint64_t>(
                               rows_.data() + static_cast<std::size_t>(y) * words_, words_),
                           clRed, clWhite);
    }

  private:
    std::int32_t width_, height_;
    std::size_t words_;
    std::vector<std::uint64_t> rows_; // one row of bits per pixel row
};

// Every layout counts its walls from the stage number, so a stage below 1 has
// no layout; an empty picture has no room for one.
inline void RequireBuildable(const TPlayfield& field, std::int32_t stage, const char* layout) {
    if (stage < 1)
        throw std::invalid_argument(std::string("a ") + layout + " layout needs a stage of 1 or " +
                                    "more, not " + std::to_string(stage));
    if (field.Width() < 1 || field.Height() < 1)
        throw std::invalid_argument(std::string("a ") + layout + " layout needs a playfield, not " +
                                    std::to_string(field.Width()) + " x " +
                                    std::to_string(field.Height()) + " pixels");
}

} // namespace mirelvon::layout
