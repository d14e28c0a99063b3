// The maze grid and its carver: a grid of cells, each remembering whether its
// top and left sides are open and whether the carver has been there. A grid
// lives for one maze build only.
#pragma once

#include "core/Interfaces.h"

#include <array>
#include <cstdint>
#include <vector>

namespace mirelvon {

// Cell flags. A passage between two cells is recorded in the lower or the
// right-hand cell of the pair, so each cell needs only two wall flags; the
// bottom of the last row and the right of the last column are the frame.
constexpr std::int32_t mzTopOpen = 1;  // a passage to the cell above
constexpr std::int32_t mzLeftOpen = 2; // a passage to the cell on the left
constexpr std::int32_t mzVisited = 4;  // the carver has been here

// Directions, in the order the carver makes its entries.
constexpr std::int32_t drUp = 0;
constexpr std::int32_t drRight = 1;
constexpr std::int32_t drDown = 2;
constexpr std::int32_t drLeft = 3;

struct TDigEntry {
    std::int32_t Direction = 0;
    std::int32_t Key = 0;
};

// Sorts the four entries by key, ascending, with the carver's exchange sort:
// for a = 0..2, for b = a+1..3, swap a and b when key b < key a. It is not
// stable (keys 5, 5, 3, 9 give the directions 2, 1, 0, 3), and the mazes
// depend on exactly that order.
constexpr void SortDigEntries(std::array<TDigEntry, 4>& entries) {
    for (std::size_t a = 0; a < 3; ++a)
        for (std::size_t b = a + 1; b < 4; ++b)
            if (entries[b].Key < entries[a].Key) {
                const TDigEntry t = entries[a];
                entries[a] = entries[b];
                entries[b] = t;
            }
}

class TMazeGrid {
  public:
    // Records the dimensions, allocates the grid and clears every cell.
    void MazeSetSize(std::int32_t cols, std::int32_t rows);

    // Carves a perfect maze by randomized depth-first search from cell (x, y):
    // on entering a cell it marks it visited and draws Random(100) as the key
    // of each direction (up, right, down, left), sorts them, then tries the
    // directions in that order, each neighbour tested when its turn comes.
    // The search keeps its path on the heap, so even a grid of thousands of
    // cells cannot exhaust the call stack, and it visits the cells and draws
    // the numbers in exactly the order the recursive search would.
    void MazeDig(std::int32_t x, std::int32_t y, IRandom& random);

    // Releases the grid.
    void MazeFree();

    std::int32_t MazeCols() const { return mazeCols_; }
    std::int32_t MazeRows() const { return mazeRows_; }

    // The flags of cell [col][row]; std::out_of_range outside the grid.
    std::int32_t Cell(std::int32_t col, std::int32_t row) const {
        if (!Inside(col, row)) ThrowOutside(col, row);
        return mazeCells_[Index(col, row)];
    }

  private:
    [[noreturn]] void ThrowOutside(std::int32_t col, std::int32_t row) const;
    bool Inside(std::int32_t col, std::int32_t row) const {
        return col >= 0 && row >= 0 && col < mazeCols_ && row < mazeRows_;
    }
    // Column-major with a border one cell wide all round, already marked
    // visited, so the carver never has to ask whether a neighbour exists.
    std::int32_t Stride() const { return mazeRows_ + 2; }
    std::size_t Index(std::int32_t col, std::int32_t row) const {
        return static_cast<std::size_t>(col + 1) * static_cast<std::size_t>(Stride()) +
               static_cast<std::size_t>(row + 1);
    }

    std::int32_t mazeCols_ = 0;
    std::int32_t mazeRows_ = 0;
    std::vector<std::int32_t> mazeCells_; // [column][row] inside the border
};

} // namespace mirelvon
