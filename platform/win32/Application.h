// The program's life in the Windows front end: start-up, the message loop
// that feeds the form keys and idle calls, and shut-down with the settings
// saved.
#pragma once

#include <string>
#include <vector>

namespace mirelvon::platform {

// Runs the game until its window closes, or answers --help or --version;
// returns the process exit status. `args` without the program's own name.
int RunApplication(const std::vector<std::string>& args);

} // namespace mirelvon::platform
