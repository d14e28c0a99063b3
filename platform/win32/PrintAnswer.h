// The answers of --help and --version from a program of the desktop, which
// has no console of its own.
#pragma once

#include <string>

namespace mirelvon::platform {

// Into the output a console or a pipe gave the program, else into the
// console it was started from, else in a box.
void PrintAnswer(const std::string& text);

} // namespace mirelvon::platform
