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

    // A cell's left edge depends only on its column and its top only on its row.
    std::vector<std::int32_t> cellX(static_cast<std::size_t>(cols));
    std::vector<std::int32_t> cellY(static_cast<std::size_t>(rows));
    for (std::int32_t i = 0; i < cols; ++i)
        cellX[i] = Trunc32(Ext(i) * cw);
    for (std::int32_t j = 0; j < rows; ++j)
        cellY[j] = Trunc32(Ext(j) * rh);
    const std::int32_t wallAcross = Trunc32(cw), wallDown = Trunc32(rh);

    // Each cell's top wall, unless it is open, and its left wall, unless it
    // is open, all red over the white floor inside the frame. The top walls
    // of a row of cells all cover the same three pixel rows, and the left
    // walls of a row of cells the same pixel rows below its top, so each row
    // of cells is gathered as two lines of bits and the picture is painted
    // once, row by row, at the end. Where a column's walls lie along a line
    // depends on the column alone.
    //
    // Cells narrower than a pixel have top walls no longer than a point,
    // which the pen draws as a dot: three pixels across, one high.
    TWallPicture picture(field);
    const bool dotTops = wallAcross == 0;
    const std::int32_t topHalf = dotTops ? 0 : 1;
    std::vector<TSpan> topAt(static_cast<std::size_t>(cols)), leftAt(topAt);
    for (std::int32_t i = 0; i < cols; ++i) {
        leftAt[i] = picture.Span(cellX[i] - 1, cellX[i] + 1);
        topAt[i] = dotTops ? leftAt[i] : picture.Span(cellX[i], cellX[i] + wallAcross);
    }
    TWallLine tops = picture.Line(), lefts = picture.Line();
    for (std::int32_t j = 0; j < rows; ++j) {
        for (std::int32_t i = 0; i < cols; ++i) {
            const std::int32_t cell = grid.Cell(i, j);
            tops.MarkWhen(topAt[i], (cell & mzTopOpen) == 0);
            lefts.MarkWhen(leftAt[i], (cell & mzLeftOpen) == 0);
        }
        picture.Lay(tops, cellY[j] - topHalf, cellY[j] + topHalf);
        picture.Lay(lefts, cellY[j], cellY[j] + wallDown);
        tops.Clear();
        lefts.Clear();
    }
    picture.Paint(field);

    const std::int32_t goalRow = random.Random(rows);
    const std::int32_t g = Trunc32(Ext(goalRow) * rh);
    DrawGoal(field, g, Trunc32(Ext(g) + rh));

    const std::int32_t startRow = random.Random(rows);
    const TPoint start{PenWidth - 1, Trunc32(Ext(startRow) * rh + rh / Ext(2))};

    grid.MazeFree();
    return start;
}

} // namespace mirelvon
