// The build dispatch: the builder of the run's mode, or in Random mode one of
// the three chosen afresh for every new layout.
#include "stages/Builders.h"

#include <stdexcept>
#include <string>

namespace mirelvon {

TPoint BuildLayout(TPlayfield& field, IRandom& random, std::int32_t stage, std::int32_t mode) {
    switch (mode) {
    case mdNormal:
        return BuildNormal(field, random, stage);
    case mdCross:
        return BuildCross(field, random, stage);
    case mdMaze:
        return BuildMaze(field, random, stage);
    case mdRandom:
        // The choice is drawn before anything the chosen builder draws.
        switch (random.Random(3)) {
        case 0:
            return BuildNormal(field, random, stage);
        case 1:
            return BuildCross(field, random, stage);
        default:
            return BuildMaze(field, random, stage);
        }
    default: {
        const std::string name = ModeName(mode);
        throw std::invalid_argument("no layout can be built for mode " + std::to_string(mode) +
                                    (name.empty() ? std::string() : " (\"" + name + "\")") +
                                    "; the modes with layouts are Normal, Cross, Maze and Random");
    }
    }
}

} // namespace mirelvon
