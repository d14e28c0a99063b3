// The game's words for players who cannot see the picture: one sentence that
// says what the screen shows now (the title's mode and start stage, "Ready"
// and "Go!", a stage's outcome with its time and score, the run's end and its
// place in the ranking, the name being entered letter by letter). A front
// end with a screen reader (the page's live region) asks for it after every
// step and speaks it only when it changed, so each sentence is said once.
#pragma once

#include "game/Form_Game.h"
#include "records/WindowSettings.h"

#include <string>

namespace mirelvon {

// The sentence for the form as it is; `runWords` goes before the title's
// own words (how the last run ended, until the title changes), and a key
// preset other than the arrows is named on the title. A key card says its
// lines.
std::string SpokenWords(const TForm_Game& form, const std::string& runWords, TKeyPreset keys);

// How a run ended, said as the ranking shows it: its score and its place
// (`rankIndex` 0 to 4; 5 or more: no place), or no place at all when the run
// was not `ranked` (a challenge's).
std::string RunEndWords(std::int32_t score, std::int32_t rankIndex, bool ranked,
                        const TNumberSeparators& numbers);

} // namespace mirelvon
