// Mode names.
#include "core/Types.h"

namespace mirelvon {

// Maps a mode code to its name by a plain switch; a number outside it, say 7, gives empty text.
std::string ModeName(std::int32_t code) {
    switch (code) {
    case mdNormal:
        return "Normal";
    case mdCross:
        return "Cross";
    case mdMaze:
        return "Maze";
    case mdBitmap:
        return "Bitmap";
    case mdRandom:
        return "Random";
    default:
        return "";
    }
}

} // namespace mirelvon
