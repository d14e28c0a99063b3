// Which finished runs stay kept.
#include "session/ReplayShelf.h"

#include <algorithm>

namespace mirelvon {

namespace {
bool RunOf(const TShelvedRun& r, const TScoreRank& entry) {
    return r.Claim.Ending != TRunEnding::None && r.Claim.Score == entry.Score &&
           r.Name == entry.Name && r.Claim.StartStage == entry.StartStage &&
           r.Claim.LastStage == entry.LastStage && r.Claim.Mode == entry.Mode;
}
} // namespace

std::size_t RunOfEntry(const std::vector<TShelvedRun>& runs, const TScoreRank& entry) {
    std::size_t found = runs.size();
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (RunOf(runs[i], entry) && (found == runs.size() || runs[i].Number > runs[found].Number))
            found = i;
    return found;
}

std::vector<std::string> RunsToDrop(const std::vector<TShelvedRun>& runs,
                                    const std::array<TScoreRank, RankCount>& ranking,
                                    std::size_t keepLast) {
    std::vector<const TShelvedRun*> order;
    for (const TShelvedRun& r : runs)
        order.push_back(&r);
    std::stable_sort(order.begin(), order.end(), [](const TShelvedRun* a, const TShelvedRun* b) {
        return a->Number > b->Number;
    });
    std::vector<bool> keep(order.size(), false);
    for (std::size_t i = 0; i < order.size() && i < keepLast; ++i)
        keep[i] = true;
    for (const TScoreRank& entry : ranking)
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (RunOf(*order[i], entry)) {
                keep[i] = true; // the newest among equals
                break;
            }
        }
    std::vector<std::string> drop;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (!keep[i]) drop.push_back(order[i]->File);
    return drop;
}

std::string ShelfFileName(std::uint64_t number, const TReplayClaim& claim) {
    std::string n = std::to_string(number);
    if (n.size() < 6) n.insert(0, 6 - n.size(), '0');
    return n + "-" + ModeName(claim.Mode) + "-" + std::to_string(claim.StartStage) + "-" +
           std::to_string(claim.LastStage) + "-" + std::to_string(claim.Score) + ".mrv";
}

std::uint64_t ShelfNumber(const std::string& file) {
    std::uint64_t n = 0;
    std::size_t i = 0;
    for (; i < file.size() && i < 18 && file[i] >= '0' && file[i] <= '9'; ++i)
        n = n * 10 + static_cast<std::uint64_t>(file[i] - '0');
    return i > 0 && i < file.size() && file[i] == '-' ? n : 0;
}

} // namespace mirelvon
