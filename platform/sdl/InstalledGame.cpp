// The install rules put the program in one folder (/usr/games) and a marker
// file into the game's data folder (/usr/share/mirelvon). The way from the
// one to the other is fixed when the game is built, so a tree installed under
// any prefix, or staged and moved, still finds its marker; a copy run from the
// build folder or a portable folder has none.
#include "platform/sdl/InstalledGame.h"

#ifndef MIRELVON_INSTALLED_MARKER
#error "MIRELVON_INSTALLED_MARKER: the marker's path from the program's folder"
#endif

namespace mirelvon::platform {

bool IsInstalledGame(const std::filesystem::path& exeDir) {
    std::error_code ec;
    return !exeDir.empty() &&
           std::filesystem::is_regular_file(exeDir / MIRELVON_INSTALLED_MARKER, ec);
}

} // namespace mirelvon::platform
