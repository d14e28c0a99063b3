// The maze grid and its carver: the unstable exchange sort, the perfect maze,
// and proof that the carver with its path on the heap visits the cells and
// draws the numbers exactly as the plain recursive search does.
#include "stages/MazeGrid.h"
#include "TestSupport.h"
#include "core/Types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <queue>
#include <vector>

namespace mirelvon {
namespace {

TEST(MazeDigEntries, ExchangeSortOrdersByKeyAndIsNotStable) {
    struct Case {
        std::array<std::int32_t, 4> Keys;
        std::array<std::int32_t, 4> Directions;
    };
    const Case cases[] = {
        {{5, 5, 3, 9}, {2, 1, 0, 3}}, // a stable sort would give 2, 0, 1, 3
        {{3, 1, 1, 0}, {3, 2, 1, 0}}, // a stable sort would give 3, 1, 2, 0
        {{1, 2, 3, 4}, {0, 1, 2, 3}}, {{99, 50, 20, 0}, {3, 2, 1, 0}}, {{7, 7, 7, 7}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::array<TDigEntry, 4> entries;
        for (std::int32_t d = 0; d < 4; ++d)
            entries[d] = {d, c.Keys[d]};
        SortDigEntries(entries);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(entries[k].Direction, c.Directions[k]) << "place " << k;
            EXPECT_EQ(entries[k].Key, c.Keys[c.Directions[k]]) << "key travels with direction";
        }
    }
}

// The carver written the plain way, straight from its definition, with its
// own copy of the exchange sort.
struct TReferenceMaze {
    std::int32_t Cols, Rows;
    std::vector<std::int32_t> Cells; // [col * Rows + row]
    std::int32_t& At(std::int32_t c, std::int32_t r) { return Cells[c * Rows + r]; }

    void Dig(std::int32_t x, std::int32_t y, IRandom& random) {
        At(x, y) |= 4;
        std::int32_t dir[4], key[4];
        for (std::int32_t i = 0; i < 4; ++i) {
            dir[i] = i;
            key[i] = random.Random(100);
        }
        for (std::int32_t a = 0; a <= 2; ++a)
            for (std::int32_t b = a + 1; b <= 3; ++b)
                if (key[b] < key[a]) {
                    std::swap(key[a], key[b]);
                    std::swap(dir[a], dir[b]);
                }
        for (std::int32_t i = 0; i < 4; ++i) {
            switch (dir[i]) {
            case 0:
                if (y > 0 && !(At(x, y - 1) & 4)) {
                    At(x, y) |= 1;
                    Dig(x, y - 1, random);
                }
                break;
            case 1:
                if (x < Cols - 1 && !(At(x + 1, y) & 4)) {
                    At(x + 1, y) |= 2;
                    Dig(x + 1, y, random);
                }
                break;
            case 2:
                if (y < Rows - 1 && !(At(x, y + 1) & 4)) {
                    At(x, y + 1) |= 1;
                    Dig(x, y + 1, random);
                }
                break;
            case 3:
                if (x > 0 && !(At(x - 1, y) & 4)) {
                    At(x, y) |= 2;
                    Dig(x - 1, y, random);
                }
                break;
            }
        }
    }
};

// Plays a seeded sequence, optionally squeezed into a few keys so that ties
// (where the sort's instability shows) are common. At every fourth draw it
// notes which cell the carver has just entered: the keys of a cell are drawn
// right after it is marked visited.
class VisitRecorder final : public IRandom {
  public:
    VisitRecorder(std::uint64_t seed, std::int32_t keySpread,
                  std::function<std::int32_t(std::int32_t, std::int32_t)> flags, std::int32_t cols,
                  std::int32_t rows)
        : random_(seed), spread_(keySpread), flags_(std::move(flags)), cols_(cols), rows_(rows),
          seen_(static_cast<std::size_t>(cols * rows), false) {}

    std::int32_t Random(std::int32_t n) override {
        if (draws_++ % 4 == 0) {
            std::int32_t entered = 0;
            for (std::int32_t c = 0; c < cols_; ++c)
                for (std::int32_t r = 0; r < rows_; ++r)
                    if ((flags_(c, r) & 4) && !seen_[c * rows_ + r]) {
                        seen_[c * rows_ + r] = true;
                        Visits.push_back({c, r});
                        ++entered;
                    }
            if (entered != 1) Visits.push_back({-1, -1}); // not one cell entered: a fault
        }
        return random_.Random(n < spread_ ? n : spread_);
    }
    std::vector<TPoint> Visits;
    std::int32_t Draws() const { return draws_; }

  private:
    TGameRandom random_;
    std::int32_t spread_;
    std::function<std::int32_t(std::int32_t, std::int32_t)> flags_;
    std::int32_t cols_, rows_;
    std::vector<bool> seen_;
    std::int32_t draws_ = 0;
};

TEST(MazeDig, VisitsAndDrawsInTheSameOrderAsTheRecursiveSearch) {
    for (std::uint64_t seed = 1; seed <= 600; ++seed) {
        const std::int32_t cols = 1 + static_cast<std::int32_t>(seed % 7);
        const std::int32_t rows = 1 + static_cast<std::int32_t>(seed / 7 % 6);
        const std::int32_t x = static_cast<std::int32_t>(seed / 3 % cols);
        const std::int32_t y = static_cast<std::int32_t>(seed / 5 % rows);
        const std::int32_t spread = seed % 2 ? 100 : 3; // every other seed full of ties
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << cols << " x " << rows
                                        << " from (" << x << ", " << y << ")");

        TReferenceMaze ref{cols, rows, std::vector<std::int32_t>(cols * rows, 0)};
        VisitRecorder refRandom(
            seed, spread, [&](auto c, auto r) { return ref.At(c, r); }, cols, rows);
        ref.Dig(x, y, refRandom);

        TMazeGrid grid;
        grid.MazeSetSize(cols, rows);
        VisitRecorder random(
            seed, spread, [&](auto c, auto r) { return grid.Cell(c, r); }, cols, rows);
        grid.MazeDig(x, y, random);

        ASSERT_EQ(random.Draws(), refRandom.Draws());
        ASSERT_EQ(random.Visits, refRandom.Visits);
        for (std::int32_t c = 0; c < cols; ++c)
            for (std::int32_t r = 0; r < rows; ++r)
                ASSERT_EQ(grid.Cell(c, r), ref.At(c, r)) << "cell " << c << ", " << r;
    }
}

// Every cell visited, the top and left edges closed, one passage fewer than
// cells, and every cell reachable from the first: a tree, so a perfect maze.
::testing::AssertionResult IsPerfectMaze(const TMazeGrid& g) {
    const std::int32_t cols = g.MazeCols(), rows = g.MazeRows();
    std::int64_t passages = 0;
    for (std::int32_t c = 0; c < cols; ++c)
        for (std::int32_t r = 0; r < rows; ++r) {
            const std::int32_t cell = g.Cell(c, r);
            if (!(cell & mzVisited))
                return ::testing::AssertionFailure() << "cell " << c << ", " << r << " unvisited";
            if (r == 0 && (cell & mzTopOpen))
                return ::testing::AssertionFailure() << "top edge open at column " << c;
            if (c == 0 && (cell & mzLeftOpen))
                return ::testing::AssertionFailure() << "left edge open at row " << r;
            passages += ((cell & mzTopOpen) != 0) + ((cell & mzLeftOpen) != 0);
        }
    if (passages != std::int64_t{cols} * rows - 1)
        return ::testing::AssertionFailure()
               << passages << " passages for " << cols * rows << " cells";
    std::vector<bool> reached(static_cast<std::size_t>(cols) * rows, false);
    std::queue<TPoint> queue;
    queue.push({0, 0});
    reached[0] = true;
    std::int64_t count = 1;
    auto reach = [&](std::int32_t c, std::int32_t r) {
        const std::size_t i = static_cast<std::size_t>(c) * rows + r;
        if (!reached[i]) {
            reached[i] = true;
            ++count;
            queue.push({c, r});
        }
    };
    while (!queue.empty()) {
        const TPoint p = queue.front();
        queue.pop();
        const std::int32_t cell = g.Cell(p.X, p.Y);
        if (cell & mzTopOpen) reach(p.X, p.Y - 1);
        if (cell & mzLeftOpen) reach(p.X - 1, p.Y);
        if (p.Y + 1 < rows && (g.Cell(p.X, p.Y + 1) & mzTopOpen)) reach(p.X, p.Y + 1);
        if (p.X + 1 < cols && (g.Cell(p.X + 1, p.Y) & mzLeftOpen)) reach(p.X + 1, p.Y);
    }
    if (count != std::int64_t{cols} * rows)
        return ::testing::AssertionFailure() << "only " << count << " cells reachable";
    return ::testing::AssertionSuccess();
}

TEST(MazeDig, CarvesAPerfectMazeFromTheSecondCellOfTheSecondRow) {
    // The grids of stages 1, 2, 4, 30 and 100.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {
        {2, 2}, {3, 2}, {5, 3}, {31, 16}, {101, 51}};
    for (const auto& [cols, rows] : sizes)
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(testing::Message() << cols << " x " << rows << ", seed " << seed);
            TMazeGrid grid;
            grid.MazeSetSize(cols, rows);
            TGameRandom random(seed);
            grid.MazeDig(1, 1, random);
            ASSERT_TRUE(IsPerfectMaze(grid));
        }
}

TEST(MazeDig, AVeryDeepSearchKeepsOffTheCallStack) {
    // Keys that always prefer right, then down, then left, then up coil the
    // search into one path through every cell: 300 000 cells deep, where a
    // recursive search would exhaust any thread's stack.
    class Coil final : public IRandom {
      public:
        std::int32_t Random(std::int32_t) override {
            static constexpr std::int32_t keys[4] = {3, 0, 1, 2}; // up, right, down, left
            return keys[draws_++ % 4];
        }

      private:
        std::int64_t draws_ = 0;
    };
    const std::int32_t cols = 600, rows = 500;
    TMazeGrid grid;
    grid.MazeSetSize(cols, rows);
    Coil random;
    grid.MazeDig(0, 0, random);
    ASSERT_TRUE(IsPerfectMaze(grid));
    // A single path: no cell has more than two passages.
    std::vector<std::uint8_t> passages(static_cast<std::size_t>(cols) * rows, 0);
    auto cell = [&](std::int32_t c, std::int32_t r) -> std::uint8_t& {
        return passages[static_cast<std::size_t>(c) * rows + r];
    };
    for (std::int32_t c = 0; c < cols; ++c)
        for (std::int32_t r = 0; r < rows; ++r) {
            const std::int32_t flags = grid.Cell(c, r);
            if (flags & mzTopOpen) ++cell(c, r), ++cell(c, r - 1);
            if (flags & mzLeftOpen) ++cell(c, r), ++cell(c - 1, r);
        }
    EXPECT_EQ(*std::max_element(passages.begin(), passages.end()), 2);
}

TEST(MazeGrid, RejectsCellsOutsideAndForgetsEverythingWhenFreed) {
    TMazeGrid grid;
    EXPECT_THROW(grid.MazeSetSize(-1, 3), std::invalid_argument);
    grid.MazeSetSize(3, 2);
    EXPECT_EQ(grid.Cell(2, 1), 0);
    TGameRandom random(1);
    EXPECT_THROW(grid.MazeDig(3, 0, random), std::out_of_range);
    EXPECT_THROW(grid.MazeDig(0, -1, random), std::out_of_range);
    EXPECT_THROW((void)grid.Cell(0, 2), std::out_of_range);
    grid.MazeDig(0, 0, random);
    EXPECT_TRUE(IsPerfectMaze(grid));

    grid.MazeFree();
    EXPECT_EQ(grid.MazeCols(), 0);
    EXPECT_EQ(grid.MazeRows(), 0);
    EXPECT_THROW((void)grid.Cell(0, 0), std::out_of_range);
    grid.MazeSetSize(2, 2); // a new grid starts clear
    for (std::int32_t c = 0; c < 2; ++c)
        for (std::int32_t r = 0; r < 2; ++r)
            EXPECT_EQ(grid.Cell(c, r), 0);
}

} // namespace
} // namespace mirelvon
