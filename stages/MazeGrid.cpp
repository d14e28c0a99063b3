// The maze grid and its depth-first carver.
#include "stages/MazeGrid.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace mirelvon {

void SortDigEntries(std::array<TDigEntry, 4>& entries) {
    for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t b = a + 1; b < 4; ++b)
            if (entries[b].Key < entries[a].Key) std::swap(entries[a], entries[b]);
}

void TMazeGrid::MazeSetSize(std::int32_t cols, std::int32_t rows) {
    if (cols < 0 || rows < 0)
        throw std::invalid_argument("maze size " + std::to_string(cols) + " x " +
                                    std::to_string(rows) + " is negative");
    mazeCells_.assign(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows), 0);
    mazeCols_ = cols;
    mazeRows_ = rows;
}

void TMazeGrid::MazeFree() {
    mazeCells_.clear();
    mazeCells_.shrink_to_fit();
    mazeCols_ = 0;
    mazeRows_ = 0;
}

std::int32_t TMazeGrid::Cell(std::int32_t col, std::int32_t row) const {
    if (!Inside(col, row))
        throw std::out_of_range("maze cell (" + std::to_string(col) + ", " + std::to_string(row) +
                                ") outside the " + std::to_string(mazeCols_) + " x " +
                                std::to_string(mazeRows_) + " grid");
    return mazeCells_[Index(col, row)];
}

namespace {
// One cell on the carver's path: where it is, its directions in sorted order
// and how many of them it has tried.
struct TDigFrame {
    std::int32_t X;
    std::int32_t Y;
    std::array<std::uint8_t, 4> Order;
    std::uint8_t Tried;
};
} // namespace

void TMazeGrid::MazeDig(std::int32_t x, std::int32_t y, IRandom& random) {
    if (!Inside(x, y))
        throw std::out_of_range("maze carving starts at (" + std::to_string(x) + ", " +
                                std::to_string(y) + "), outside the " + std::to_string(mazeCols_) +
                                " x " + std::to_string(mazeRows_) + " grid");
    std::vector<TDigFrame> path;
    path.reserve(mazeCells_.size());

    // Entering a cell: mark it, draw its four keys, sort its directions.
    auto enter = [&](std::int32_t cx, std::int32_t cy) {
        mazeCells_[Index(cx, cy)] |= mzVisited;
        std::array<TDigEntry, 4> entries;
        for (std::int32_t dir = 0; dir < 4; ++dir)
            entries[dir] = {dir, random.Random(100)};
        SortDigEntries(entries);
        TDigFrame frame{cx, cy, {}, 0};
        for (std::size_t k = 0; k < 4; ++k)
            frame.Order[k] = static_cast<std::uint8_t>(entries[k].Direction);
        path.push_back(frame);
    };
    auto unvisited = [&](std::int32_t cx, std::int32_t cy) {
        return (mazeCells_[Index(cx, cy)] & mzVisited) == 0;
    };

    enter(x, y);
    while (!path.empty()) {
        TDigFrame& top = path.back();
        if (top.Tried == 4) { // every direction tried: back to the cell we came from
            path.pop_back();
            continue;
        }
        const std::int32_t dir = top.Order[top.Tried++];
        const std::int32_t cx = top.X, cy = top.Y; // `top` dies when a cell is entered
        switch (dir) {
        case drUp:
            if (cy > 0 && unvisited(cx, cy - 1)) {
                mazeCells_[Index(cx, cy)] |= mzTopOpen;
                enter(cx, cy - 1);
            }
            break;
        case drRight:
            if (cx < mazeCols_ - 1 && unvisited(cx + 1, cy)) {
                mazeCells_[Index(cx + 1, cy)] |= mzLeftOpen;
                enter(cx + 1, cy);
            }
            break;
        case drDown:
            if (cy < mazeRows_ - 1 && unvisited(cx, cy + 1)) {
                mazeCells_[Index(cx, cy + 1)] |= mzTopOpen;
                enter(cx, cy + 1);
            }
            break;
        default: // drLeft
            if (cx > 0 && unvisited(cx - 1, cy)) {
                mazeCells_[Index(cx, cy)] |= mzLeftOpen;
                enter(cx - 1, cy);
            }
            break;
        }
    }
}

} // namespace mirelvon
