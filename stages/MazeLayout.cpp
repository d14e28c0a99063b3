// The Maze layout: a perfect maze carved on a grid of cells and drawn as the
// top and left walls of every cell; the goal is the right end of a random
// row, the start the left end of another row drawn independently.
#include "stages/Builders.h"
#include "stages/LayoutGeometry.h"
#include "stages/MazeGrid.h"

#include <algorithm>
#include <vector>

namespace mirelvon {

TPoint BuildMaze(TPlayfield& field, IRandom& random, std::int32_t stage) {
    using namespace layout;
    RequireBuildable(field, stage, "Maze");
    const std::int32_t w = field.Width(), h = field.Height();
    const std::int32_t cols = CheckedAdd(stage, 1);
    const std::int32_t rows = std::max(stage / 2, 1) + 1;
    const Extended cw = Ext(w) / Ext(cols); // cell width
    const Extended rh = Ext(h) / Ext(rows); // cell height

    // The carving always starts in the second column of the second row.
    TMazeGrid grid;
    grid.MazeSetSize(cols, rows);
    grid.MazeDig(1, 1, random);

    field.FrameAndFill();

    // A cell's left edge depends only on its column and its top only on its row.
    std::vector<std::int32_t> cellX(static_cast<std::size_t>(cols));
    std::vector<std::int32_t> cellY(static_cast<std::size_t>(rows));
    for (std::int32_t i = 0; i < cols; ++i)
        cellX[i] = Trunc32(Ext(i) * cw);
    for (std::int32_t j = 0; j < rows; ++j)
        cellY[j] = Trunc32(Ext(j) * rh);
    const std::int32_t wallAcross = Trunc32(cw), wallDown = Trunc32(rh);

    // Each cell's top wall, unless it is open, then its left wall, unless it
    // is open. All are red and nothing else is drawn among them, so a wall
    // running on through several cells is drawn as one stroke. The closed
    // sides are first gathered as bits, one set per row of top walls and
    // one per column of left walls.
    TWallBits closedTops(rows, cols), closedLefts(cols, rows);
    for (std::int32_t i = 0; i < cols; ++i)
        for (std::int32_t j = 0; j < rows; ++j) {
            const std::int32_t cell = grid.Cell(i, j);
            closedTops.Set(j, i, (cell & mzTopOpen) == 0);
            closedLefts.Set(i, j, (cell & mzLeftOpen) == 0);
        }
    for (std::int32_t j = 0; j < rows; ++j) {
        TWallRuns tops(field, /*horizontal=*/true, cellY[j]);
        closedTops.ForEach(j, [&](std::int32_t i) { tops.Add(cellX[i], cellX[i] + wallAcross); });
        tops.Flush();
    }
    for (std::int32_t i = 0; i < cols; ++i) {
        TWallRuns lefts(field, /*horizontal=*/false, cellX[i]);
        closedLefts.ForEach(i, [&](std::int32_t j) { lefts.Add(cellY[j], cellY[j] + wallDown); });
        lefts.Flush();
    }

    const std::int32_t goalRow = random.Random(rows);
    const std::int32_t g = Trunc32(Ext(goalRow) * rh);
    DrawGoal(field, g, Trunc32(Ext(g) + rh));

    const std::int32_t startRow = random.Random(rows);
    const TPoint start{PenWidth - 1, Trunc32(Ext(startRow) * rh + rh / Ext(2))};

    grid.MazeFree();
    return start;
}

} // namespace mirelvon
