// The game on SDL: its options, then the window until it closes.
#pragma once

namespace mirelvon::platform {

// Runs the game until its window closes; returns the process exit status.
int RunApplication(int argc, char** argv);

} // namespace mirelvon::platform
