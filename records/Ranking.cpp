// The text of a ranking place as the ranking panel shows it.
#include "records/Ranking.h"

#include "core/NumberFormat.h"
#include "core/Types.h"
#include "records/AnsiText.h"

namespace mirelvon {

std::string FormatRankLine(std::int32_t n, const TScoreRank& entry, const TNumberSeparators& seps) {
    const std::string mode = ModeName(entry.Mode);
    std::string line = std::to_string(n) + " " + PadLeft(entry.Name, 3) + " " +
                       PadLeft(std::to_string(entry.StartStage), 2) + "-" +
                       PadLeft(std::to_string(entry.LastStage), 2) + " " + mode.substr(0, 1);
    return line + "\r\n   " + FormatN(std::int64_t{entry.Score}, 0, 10, seps);
}

} // namespace mirelvon
