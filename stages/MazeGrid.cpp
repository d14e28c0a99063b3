// The maze grid and its depth-first carver.
#include "stages/MazeGrid.h"

#include "core/GameRandom.h"

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace mirelvon {

void TMazeGrid::MazeSetSize(std::int32_t cols, std::int32_t rows) {
    if (cols < 0 || rows < 0)
        throw std::invalid_argument("maze size " + std::to_string(cols) + " x " +
                                    std::to_string(rows) + " is negative");
    const std::int64_t padded = (std::int64_t{cols} + 2) * (std::int64_t{rows} + 2);
    if (padded > std::numeric_limits<std::int32_t>::max())
        throw std::length_error("maze size " + std::to_string(cols) + " x " + std::to_string(rows) +
                                " is too large");
    mazeCols_ = cols;
    mazeRows_ = rows;
    mazeCells_.assign(static_cast<std::size_t>(padded), mzVisited);
    for (std::int32_t c = 0; c < cols; ++c)
        for (std::int32_t r = 0; r < rows; ++r)
            mazeCells_[Index(c, r)] = 0;
}

void TMazeGrid::MazeFree() {
    mazeCells_.clear();
    mazeCells_.shrink_to_fit();
    mazeCols_ = 0;
    mazeRows_ = 0;
}

void TMazeGrid::ThrowOutside(std::int32_t col, std::int32_t row) const {
    throw std::out_of_range("maze cell (" + std::to_string(col) + ", " + std::to_string(row) +
                            ") outside the " + std::to_string(mazeCols_) + " x " +
                            std::to_string(mazeRows_) + " grid");
}

namespace {

// The directions a cell will try, for every pattern of its four keys and
// every set of neighbours still unvisited when it is entered.
//
// The order: replacing each key by the number of keys below it keeps every
// comparison the exchange sort makes, so the sorted order depends only on
// these ranks (0 to 3 each, 256 patterns).
//
// The neighbours: one already visited when the cell is entered is still
// visited when its turn comes, so its test would fail; leaving it out of
// the list changes nothing but saves the test. The others are still tested
// at their turn, since an earlier direction may carve them meanwhile.
//
// Each list is packed two bits per direction, the first to try lowest,
// below a marker bit.
constexpr std::array<std::uint16_t, 256 * 16> MakeTryTable() {
    std::array<std::uint16_t, 256 * 16> table{};
    for (std::int32_t pattern = 0; pattern < 256; ++pattern) {
        std::array<TDigEntry, 4> entries{};
        for (std::int32_t dir = 0; dir < 4; ++dir)
            entries[dir] = {dir, (pattern >> (2 * dir)) & 3};
        SortDigEntries(entries);
        for (std::int32_t open = 0; open < 16; ++open) {
            std::int32_t packed = 0, count = 0;
            for (std::int32_t k = 0; k < 4; ++k)
                if (open >> entries[k].Direction & 1)
                    packed |= entries[k].Direction << (2 * count++);
            table[pattern | open << 8] = static_cast<std::uint16_t>(packed | 1 << (2 * count));
        }
    }
    return table;
}
constexpr std::array<std::uint16_t, 256 * 16> TryTable = MakeTryTable();

// One cell on the carver's path: where it is, and the directions it has yet
// to try, two bits each (the next lowest) below a marker bit that is all
// that is left when every direction has been tried.
struct TDigFrame {
    std::int32_t Cell;
    std::uint32_t Untried;
};
constexpr std::uint32_t NothingUntried = 1;

// The carving itself, for any source of numbers. The game's own source is
// final, so with it the draws can be inlined; any other (a scripted one in
// the tests) is called through the interface, with the same calls in the
// same order.
template <class TSource>
void Dig(std::int32_t* const cells, std::size_t paddedCount, const std::int32_t stride,
         std::int32_t cell, std::size_t cellCount, TSource& random) {
    // Per direction (up, right, down, left): the step to the neighbour, the
    // step to the cell that records the passage (the lower or right-hand
    // one of the pair), and the flag it records.
    const std::int32_t step[4] = {-1, stride, 1, -stride};
    const std::int32_t recordStep[4] = {0, stride, 1, 0};
    const std::int32_t recordFlag[4] = {mzTopOpen, mzLeftOpen, mzTopOpen, mzLeftOpen};

    // The path holds the cells between the start and the current one, each
    // with the directions it has yet to try; it never holds more than one
    // frame per cell, and every frame is written before it is read.
    const std::unique_ptr<TDigFrame[]> path(new TDigFrame[cellCount]);
    std::size_t depth = 0;

    // While carving, whether a cell has been visited is kept apart from its
    // passages: the next cell's neighbours are then read without waiting
    // for the passage just recorded. The marks join the cells at the end.
    const std::unique_ptr<std::uint8_t[]> seenCells(new std::uint8_t[paddedCount]);
    std::uint8_t* const seen = seenCells.get();
    for (std::size_t k = 0; k < paddedCount; ++k)
        seen[k] = static_cast<std::uint8_t>((cells[k] & mzVisited) != 0);

    for (;;) {
        // Entering a cell: mark it, draw its four keys in direction order,
        // and take the directions to try, sorted by them.
        seen[cell] = 1;
        // Any other source may look at the grid while it draws (the tests'
        // recorders do): it sees each cell marked the moment it is entered.
        if constexpr (!std::is_same_v<TSource, TGameRandom>) cells[cell] |= mzVisited;
        const std::int32_t open = (seen[cell + step[0]] ^ 1) | (seen[cell + step[1]] ^ 1) << 1 |
                                  (seen[cell + step[2]] ^ 1) << 2 | (seen[cell + step[3]] ^ 1) << 3;
        const std::int32_t k0 = random.Random(100);
        const std::int32_t k1 = random.Random(100);
        const std::int32_t k2 = random.Random(100);
        const std::int32_t k3 = random.Random(100);
        const std::int32_t r0 = (k1 < k0) + (k2 < k0) + (k3 < k0);
        const std::int32_t r1 = (k0 < k1) + (k2 < k1) + (k3 < k1);
        const std::int32_t r2 = (k0 < k2) + (k1 < k2) + (k3 < k2);
        const std::int32_t r3 = (k0 < k3) + (k1 < k3) + (k2 < k3);
        std::uint32_t untried =
            TryTable[static_cast<std::size_t>(r0 | r1 << 2 | r2 << 4 | r3 << 6 | open << 8)];

        std::uint32_t dir = 0;
        std::int32_t next = 0;
        if (untried != NothingUntried) {
            // The first direction on the list was unvisited when the cell was
            // entered, and nothing has been carved since: no need to test it.
            dir = untried & 3u;
            untried >>= 2;
            next = cell + step[dir];
        } else {
            // A dead end: back along the path to the nearest cell with a
            // neighbour still unvisited when its turn comes (a direction tried
            // earlier may meanwhile have carved it).
            for (bool found = false; !found;) {
                if (depth == 0) {
                    for (std::size_t k = 0; k < paddedCount; ++k)
                        cells[k] |= seen[k] != 0 ? mzVisited : 0;
                    return;
                }
                --depth;
                cell = path[depth].Cell;
                untried = path[depth].Untried;
                while (untried != NothingUntried) {
                    dir = untried & 3u;
                    untried >>= 2;
                    next = cell + step[dir];
                    if (seen[next] == 0) {
                        found = true;
                        break;
                    }
                }
            }
        }
        // Carve the passage and go on. A cell with nothing left to try is
        // not kept on the path: going back it would only be passed over.
        cells[cell + recordStep[dir]] |= recordFlag[dir];
        path[depth] = {cell, untried};
        depth += untried != NothingUntried;
        cell = next;
    }
}

} // namespace

void TMazeGrid::MazeDig(std::int32_t x, std::int32_t y, IRandom& random) {
    if (!Inside(x, y))
        throw std::out_of_range("maze carving starts at (" + std::to_string(x) + ", " +
                                std::to_string(y) + "), outside the " + std::to_string(mazeCols_) +
                                " x " + std::to_string(mazeRows_) + " grid");
    const std::int32_t start = static_cast<std::int32_t>(Index(x, y));
    const std::size_t cellCount = static_cast<std::size_t>(mazeCols_) * mazeRows_;
    if (auto* own = dynamic_cast<TGameRandom*>(&random)) {
        // A copy the compiler may keep in registers, handed back afterwards.
        TGameRandom local = *own;
        Dig(mazeCells_.data(), mazeCells_.size(), Stride(), start, cellCount, local);
        *own = local;
    } else
        Dig(mazeCells_.data(), mazeCells_.size(), Stride(), start, cellCount, random);
}

} // namespace mirelvon
