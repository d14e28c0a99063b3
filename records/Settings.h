// Loading and saving the settings and the ranking through a settings store.
#pragma once

#include "records/SettingsStore.h"
#include "records/Variables.h"

#include <string>
#include <string_view>

namespace mirelvon {

// Reads the store's text into a game's settings; a missing
// or broken file gives the defaults. Never throws for bad content; returns a
// message for the player when something could not be read (empty when all
// is well).
std::string LoadSettings(ISettingsStore& store, TGameSettings& game);

// Writes a game's settings into the store, keeping every line of the file the game
// does not own. Another copy of the game may have saved since this one read
// the file: the store hands over what it holds now and the rankings are
// merged (see MergeRanking), so no copy's entry is lost; the settings are
// this copy's. Raises ESettingsWriteError when the text cannot be kept; the
// ranking held is then unchanged. ESettingsKeptWithNotice (the text was
// kept, with a message for the player) leaves the merged ranking held, as a
// save does.
void SaveSettings(ISettingsStore& store, TGameSettings& game);

enum class TImportResult { Loaded, NotSettings };

// A settings file the player brings in (a desktop's file taken into the
// browser), read by the same reader as the stored one: it replaces the
// stored text, every line of it kept, with its settings, and the stored
// ranking's entries it lacks merged into its own, as a second copy of the
// game would merge them. A file with none of the file's sections changes
// nothing. No game's settings change: the game reads the store again.
// Raises ESettingsWriteError as SaveSettings does.
TImportResult ImportSettingsText(ISettingsStore& store, std::string_view file);

} // namespace mirelvon
