// Text in the Japanese ANSI code page (Shift-JIS, CP932), as the settings file
// holds it, converted for the screen.
#pragma once

#include <string>

namespace mirelvon {

// Converts Shift-JIS bytes to UTF-8. An invalid sequence shows U+FFFD.
std::string AnsiToUtf8(const std::string& bytes);

} // namespace mirelvon
