// The ranking lines as shown in the ranking panel.
#pragma once

#include "core/NumberFormat.h"
#include "records/Variables.h"

#include <cstdint>
#include <string>

namespace mirelvon {

// The two-line text of ranking place n (1 to 5) for an entry, as bytes in the
// settings file's code page: "%d %3s %2d-%2d " + mode letter, CR LF, then
// "   %10.n" of the score, grouped by `seps`.
std::string FormatRankLine(std::int32_t n, const TScoreRank& entry,
                           const TNumberSeparators& seps = {});

} // namespace mirelvon
