// Whether this copy of the game was put in place by its install rules (a
// system folder, where the player's settings must not live) or is a copy
// run from wherever it was built or unpacked.
#pragma once

#include <filesystem>

namespace mirelvon::platform {

// True when the installed game's marker file lies where the install rules
// put it, at a fixed place from the program's folder.
bool IsInstalledGame(const std::filesystem::path& exeDir);

} // namespace mirelvon::platform
