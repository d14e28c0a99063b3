// Loading and saving the settings and ranking file "Mirelvon.ini".
#pragma once

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace mirelvon {

// Where the settings file lives: beside the program, or, when that folder
// cannot be written, in the user's configuration folder. An installed game
// (its folder belongs to the system) makes a new file in the user's folder
// straight away; a file already beside it still wins.
struct TSettingsPlace {
    std::filesystem::path ExeDir;  // the program's folder
    std::filesystem::path UserDir; // e.g. ~/.config/mirelvon; empty for none
    bool Installed = false;        // the user's folder is the home of a new file
};

// The user's configuration folder for the game on this system (may be empty).
std::filesystem::path DefaultUserSettingsDir();

// A settings file that could not be written; the message names the file.
class ESettingsWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads the file into the globals of records/Variables.h; a missing or broken
// file gives the defaults. Never throws for bad content; returns a message for
// the player when something could not be read (empty when all is well).
std::string LoadSettings(const TSettingsPlace& place);

// How long a save waits for another copy of the game to finish its own.
constexpr std::chrono::milliseconds SettingsLockWait{3000};

// Writes the globals into the file, keeping every line of it the game does
// not own. Another copy of the game may have saved since this one read the
// file: under a lock between the copies the file is read again and the
// rankings are merged (see MergeRanking), so no copy's entry is lost; the
// settings are this copy's. When the lock is not had within `lockWait` the
// save goes ahead without it. Raises ESettingsWriteError naming the file when
// it cannot be written, or is read-only; the old file is then left as it was.
void SaveSettings(const TSettingsPlace& place,
                  std::chrono::milliseconds lockWait = SettingsLockWait);

} // namespace mirelvon
