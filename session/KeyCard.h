// The key card F1 shows: the keys of the screen underneath, then the keys
// that work everywhere (pause, the card itself, the window's keys), the
// controller where there is one, and how a watched run is steered. Only keys
// that exist are listed; a tab splits a line into what it does and its key.
#pragma once

#include "core/Types.h"
#include "records/WindowSettings.h"

#include <string>
#include <vector>

namespace mirelvon {

struct TKeyCardFacts {
    bool Controller = false;              // the front end reads controllers
    bool KeptRuns = false;                // the ranking's runs are kept, to watch from the title
    TKeyPreset Keys = TKeyPreset::Arrows; // the keys that steer besides the arrows
    bool InPage = false; // a web page: Esc on the title saves, + and - size the picture
};

std::vector<std::string> KeyCardLines(TGameState screen, const TKeyCardFacts& facts);

} // namespace mirelvon
