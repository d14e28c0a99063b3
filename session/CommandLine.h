// The program's options: --version and --help print and leave without a
// window; anything else starts the game as before.
#pragma once

#include <string>
#include <vector>

namespace mirelvon {

enum class TCommand { Play, Version, Help };

// `args` without the program's own name.
TCommand ParseCommandLine(const std::vector<std::string>& args);

// "Mirelvon 1.03", one line.
std::string VersionText();

// A short usage: the options, the keys, and where the settings live
// (`settingsPlace`, in words).
std::string HelpText(const std::string& settingsPlace);

} // namespace mirelvon
