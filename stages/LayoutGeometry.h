// Small helpers the layout builders share: extended-precision geometry cut to
// pixel coordinates, the goal stretch, walls gathered as bits and drawn as
// joined strokes, and the check that a build can start.
#pragma once

#include "core/Arith.h"
#include "core/Extended.h"
#include "core/Playfield.h"
#include "core/Types.h"

#include <algorithm>
#include <bit>
#include <cstdint>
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

// Red wall segments along one row (horizontal) or one column (vertical),
// given in any order along it. Segments that touch or overlap are drawn as
// one stroke: a pen three pixels wide leaves exactly the same pixels, in
// fewer strokes. Only for walls that nothing else is drawn between: all red.
class TWallRuns {
  public:
    TWallRuns(TPlayfield& field, bool horizontal, std::int32_t at)
        : field_(field), horizontal_(horizontal), at_(at) {}

    void Add(std::int32_t from, std::int32_t to) {
        if (from > to) std::swap(from, to);
        if (from == to) { // a dot is drawn as a dot, never joined to a stroke
            Stroke(from, to);
            return;
        }
        if (open_ && from <= end_ + 1 && to >= start_ - 1) {
            start_ = std::min(start_, from);
            end_ = std::max(end_, to);
            return;
        }
        Flush();
        open_ = true;
        start_ = from;
        end_ = to;
    }

    void Flush() {
        if (open_) Stroke(start_, end_);
        open_ = false;
    }

  private:
    void Stroke(std::int32_t from, std::int32_t to) {
        if (horizontal_)
            field_.Line({from, at_}, {to, at_}, clRed);
        else
            field_.Line({at_, from}, {at_, to}, clRed);
    }

    TPlayfield& field_;
    bool horizontal_;
    std::int32_t at_;
    bool open_ = false;
    std::int32_t start_ = 0, end_ = 0;
};

// One row of bits per line of a grid (per row of cells, or per column),
// saying which of its places hold a wall. Gathering the walls as bits first
// lets the strokes be drawn place after place without a guess per place.
class TWallBits {
  public:
    TWallBits(std::int32_t lines, std::int32_t places)
        : words_((static_cast<std::size_t>(places) + 63) / 64),
          bits_(static_cast<std::size_t>(lines) * words_, 0) {}

    void Set(std::int32_t line, std::int32_t place, bool wall) {
        bits_[static_cast<std::size_t>(line) * words_ + static_cast<std::size_t>(place) / 64] |=
            static_cast<std::uint64_t>(wall) << (place % 64);
    }

    // Calls visit(place) for every wall of the line, in order.
    template <class F> void ForEach(std::int32_t line, F visit) const {
        const std::uint64_t* words = bits_.data() + static_cast<std::size_t>(line) * words_;
        for (std::size_t w = 0; w < words_; ++w)
            for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
                visit(static_cast<std::int32_t>(w * 64) + std::countr_zero(bits));
    }

  private:
    std::size_t words_;
    std::vector<std::uint64_t> bits_;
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
