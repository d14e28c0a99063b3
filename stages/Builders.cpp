// TEMPORARY scaffolding until the real builders land: a frame and a goal.
#include "stages/Builders.h"

namespace mirelvon {

TPoint BuildNormal(TPlayfield& field, IRandom& random, std::int32_t) {
    field.FrameAndFill();
    const std::int32_t g = random.Random(field.Height() - 50);
    field.Line({field.Width() - 1, g}, {field.Width() - 1, g + 50}, clLime);
    return {PenWidth - 1, random.Random(field.Height() - 10) + 5};
}
TPoint BuildCross(TPlayfield& f, IRandom& r, std::int32_t s) { return BuildNormal(f, r, s); }
TPoint BuildMaze(TPlayfield& f, IRandom& r, std::int32_t s) { return BuildNormal(f, r, s); }

TPoint BuildLayout(TPlayfield& field, IRandom& random, std::int32_t stage, std::int32_t mode) {
    switch (mode) {
    case mdNormal: return BuildNormal(field, random, stage);
    case mdCross: return BuildCross(field, random, stage);
    case mdMaze: return BuildMaze(field, random, stage);
    case mdRandom:
        switch (random.Random(3)) {
        case 0: return BuildNormal(field, random, stage);
        case 1: return BuildCross(field, random, stage);
        default: return BuildMaze(field, random, stage);
        }
    default: return {PenWidth - 1, 0};
    }
}

} // namespace mirelvon
