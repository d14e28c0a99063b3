// The program's life in the Windows front end: start-up, the message loop
// that feeds the form keys and idle calls, and shut-down with the settings
// saved.
#pragma once

namespace mirelvon::platform {

// Runs the game until its window closes; returns the process exit status.
int RunApplication();

} // namespace mirelvon::platform
