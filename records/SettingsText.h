// The settings and ranking file as text: what the game reads from its bytes
// and what it writes into them. The disk is Settings.cpp's business.
#pragma once

#include <string>
#include <string_view>

namespace mirelvon {

constexpr const char* SettingsFileName = "Mirelvon.ini";

// Reads the settings and the ranking from the file's bytes into the globals
// of records/Variables.h: a missing key or an unreadable value gives the
// key's default, then out-of-range settings are corrected. Takes any bytes.
void ReadSettingsText(std::string_view bytes);

// The file with the globals written into it, edited in place: `existing` is
// the file as it stands ("" for a new one); every line the game does not own
// comes out unchanged.
std::string WriteSettingsText(std::string_view existing);

} // namespace mirelvon
