// The playfield raster: the game world is nothing but these pixel colours.
// Builders draw into it, the trace reads it back, and the front end only
// uploads the rectangle that changed since it last looked.
#pragma once

#include "core/Types.h"

#include <cstdint>
#include <span>
#include <vector>

namespace mirelvon {

struct TRect {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0; // Right/Bottom exclusive
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

class TPlayfield {
  public:
    TPlayfield() = default;
    TPlayfield(std::int32_t width, std::int32_t height) { SetSize(width, height); }

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    bool Contains(std::int32_t x, std::int32_t y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }

    // Resizes the picture. What the pixels then hold is not relied upon; they
    // are set to white.
    void SetSize(std::int32_t width, std::int32_t height);

    // Callers keep to 0 <= x < Width, 0 <= y < Height; a read or write outside
    // raises std::out_of_range instead of touching memory it does not own.
    TColor PixelAt(std::int32_t x, std::int32_t y) const {
        CheckInside(x, y);
        return pixels_[Index(x, y)];
    }
    void SetPixel(std::int32_t x, std::int32_t y, TColor c) {
        CheckInside(x, y);
        pixels_[Index(x, y)] = c;
        MarkDirty(x, y, x + 1, y + 1);
    }

    // White floor with a red band two pixels wide along all four edges: the
    // outline of (0, 0, W, H) drawn with a pen PenWidth wide, centred on it.
    void FrameAndFill();

    // A segment from p to q drawn with a pen PenWidth wide, centred on the
    // segment and covering both end points. A vertical line at column x covers
    // columns x-1..x+1; a horizontal one at row y rows y-1..y+1. Pixels outside
    // the raster are clipped.
    void Line(TPoint p, TPoint q, TColor c);

    // Fills [left, right) x [top, bottom), clipped to the raster.
    void FillRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                  TColor c);

    // Paints the whole of row y from a row of bits: pixel x takes ink where
    // bit x % 64 of bits[x / 64] is set and paper elsewhere. bits must cover
    // the row (at least (Width + 63) / 64 words); bits past the right edge are
    // ignored. A row outside the raster raises std::out_of_range and a short
    // row of bits std::invalid_argument, drawing nothing.
    void PaintRow(std::int32_t y, std::span<const std::uint64_t> bits, TColor ink, TColor paper);

    // Makes this picture an exact copy (size and every pixel) of source.
    void CopyFrom(const TPlayfield& source);

    const std::vector<TColor>& Pixels() const { return pixels_; }

    // The rectangle written since the last TakeDirty (for the front end).
    TRect TakeDirty() {
        TRect r = dirty_;
        dirty_ = TRect{};
        return r;
    }
    const TRect& Dirty() const { return dirty_; }

  private:
    std::size_t Index(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }
    void CheckInside(std::int32_t x, std::int32_t y) const;
    void MarkDirty(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<TColor> pixels_;
    TRect dirty_;
};

// Copies the source picture into the target (size and every pixel).
inline void CopyPicture(const TPlayfield& source, TPlayfield& target) {
    target.CopyFrom(source);
}

} // namespace mirelvon
