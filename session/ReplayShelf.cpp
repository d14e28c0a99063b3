// Which finished runs stay kept.
#include "session/ReplayShelf.h"

#include <algorithm>
#include <cstdint>

namespace mirelvon {

namespace {
// The claim and name of the entry, before the run is known to reach it. An
// entry without a name is one of the table's first blanks, which no run
// made: a ranked run always leaves its name.
bool ClaimsEntry(const TShelvedRun& r, const TScoreRank& entry) {
    // Only compares what the file claims, which costs little, so it can pick the runs worth a real
    // check. A run that did not end never matches, whatever its score.
    return !entry.Name.empty() && r.Claim.Ending != TRunEnding::None &&
           r.Claim.Score == entry.Score && r.Name == entry.Name &&
           r.Claim.StartStage == entry.StartStage && r.Claim.LastStage == entry.LastStage &&
           r.Claim.Mode == entry.Mode;
}

// An Unchecked run does not count, so CheckRunsOfRanking has to run before RunOfEntry or
// RunsToDrop can find an entry's run.
bool RunOf(const TShelvedRun& r, const TScoreRank& entry) {
    return r.Check == TRunCheck::Verified && ClaimsEntry(r, entry);
}
} // namespace

bool RunStandsFor(const TShelvedRun& run, const TScoreRank& entry) {
    return RunOf(run, entry);
}

void CheckRunsOfRanking(std::vector<TShelvedRun>& runs,
                        const std::array<TScoreRank, RankCount>& ranking,
                        const std::function<TRunCheck(const TShelvedRun&)>& check) {
    // Sorting pointers leaves the caller's order alone while the results still land in `runs`.
    // They hold only as long as the vector is not resized, so `check` must not add or remove runs.
    std::vector<TShelvedRun*> order;
    for (TShelvedRun& r : runs)
        order.push_back(&r);
    std::stable_sort(order.begin(), order.end(), [](const TShelvedRun* a, const TShelvedRun* b) {
        return a->Number > b->Number;
    });
    for (const TScoreRank& entry : ranking) {
        if (entry.Name.empty()) continue; // one of the table's first blanks
        for (TShelvedRun* r : order) {
            if (!ClaimsEntry(*r, entry)) continue;
            // The result is kept in the run, so two entries claimed by the same run do not have it
            // checked twice.
            if (r->Check == TRunCheck::Unchecked) r->Check = check(*r);
            // Stops at the newest run that holds. If 9, 7 and 4 claim the entry and 9 fails but 7
            // is verified, this entry leaves 4 as it was.
            if (r->Check == TRunCheck::Verified) break;
        }
    }
}

std::size_t RunOfEntry(const std::vector<TShelvedRun>& runs, const TScoreRank& entry) {
    // runs.size() stands for none found, so callers must test for it before indexing. With equal
    // numbers the earlier run stays, the same choice the stable sort in RunsToDrop makes.
    std::size_t found = runs.size();
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (RunOf(runs[i], entry) && (found == runs.size() || runs[i].Number > runs[found].Number))
            found = i;
    return found;
}

std::vector<std::string> RunsToDrop(const std::vector<TShelvedRun>& runs,
                                    const std::array<TScoreRank, RankCount>& ranking,
                                    std::size_t keepLast) {
    // A run stays when it is among the newest keepLast or is the newest verified one for an entry.
    // With keepLast 2 and runs 9, 8, 5 and 3, where 5 and 3 both stand for one entry, only 3 is
    // dropped.
    std::vector<const TShelvedRun*> order;
    for (const TShelvedRun& r : runs)
        order.push_back(&r);
    std::stable_sort(order.begin(), order.end(), [](const TShelvedRun* a, const TShelvedRun* b) {
        return a->Number > b->Number;
    });
    // Indexed by place in `order`, not in `runs`.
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
    // Zeros make the names sort by number as text up to 999999: 42 becomes 000042, while a seventh
    // digit is simply kept. ParseShelfFileName rebuilds this name to compare, so a change here
    // also changes which files it accepts.
    if (n.size() < 6) n.insert(0, 6 - n.size(), '0');
    return n + "-" + ModeName(claim.Mode) + "-" + std::to_string(claim.StartStage) + "-" +
           std::to_string(claim.LastStage) + "-" + std::to_string(claim.Score) + ".mrv";
}

std::uint64_t ShelfNumber(const std::string& file) {
    std::uint64_t n = 0;
    std::size_t i = 0;
    for (; i < file.size() && file[i] >= '0' && file[i] <= '9'; ++i) {
        const auto digit = static_cast<std::uint64_t>(file[i] - '0');
        // Tested before multiplying, since unsigned overflow would wrap silently to a wrong
        // number. 18446744073709551615 still passes; one more returns 0.
        if (n > (UINT64_MAX - digit) / 10) return 0; // no number this copy makes
        n = n * 10 + digit;
    }
    // 0 means no number, so a run must never be numbered 0. Digits alone, as in "42", are not
    // enough: a '-' has to follow them.
    return i > 0 && i < file.size() && file[i] == '-' ? n : 0;
}

namespace {
// A decimal number at `at`, with an optional minus; false when none or too
// large for the claim.
bool ReadInt(const std::string& s, std::size_t& at, std::int64_t& v) {
    const bool minus = at < s.size() && s[at] == '-';
    std::size_t i = at + (minus ? 1 : 0);
    const std::size_t first = i;
    v = 0;
    // Stops at an eleventh digit, which is then refused: ten are enough for any 32-bit value and
    // cannot overflow v. On failure `at` stays where it was, but v may have changed.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && i - first < 11; ++i)
        v = v * 10 + (s[i] - '0');
    if (i == first || i - first >= 11) return false;
    if (minus) v = -v;
    at = i;
    return true;
}
} // namespace

bool ParseShelfFileName(const std::string& file, std::uint64_t& number, TReplayClaim& claim) {
    number = ShelfNumber(file);
    if (number == 0) return false;
    const std::size_t dash = file.find('-');
    for (const TMode mode : {mdNormal, mdCross, mdMaze, mdRandom}) {
        // Keeps the file's own digits and dash and tries each mode's name after them, so only the
        // mode is in question here.
        const std::string prefix = file.substr(0, dash + 1) + ModeName(mode) + "-";
        if (file.compare(0, prefix.size(), prefix) != 0) continue;
        std::size_t at = prefix.size();
        std::int64_t start = 0, last = 0, score = 0;
        // Each '-' is stepped over as a separator before the next number is read, so in "1-30--5"
        // the second dash of the pair is the score's minus.
        if (!ReadInt(file, at, start) || at >= file.size() || file[at++] != '-' ||
            !ReadInt(file, at, last) || at >= file.size() || file[at++] != '-' ||
            !ReadInt(file, at, score) || start < 0 || start > 255 || last < 0 || last > 255 ||
            score < INT32_MIN || score > INT32_MAX)
            return false;
        // `claim` is written only on success, and its Ending is None, since the name does not tell
        // how the run ended. The comparison below refuses what the parsing let through, such as an
        // unpadded number, a stage "01" or another extension.
        TReplayClaim c;
        c.Mode = mode;
        c.StartStage = static_cast<std::int32_t>(start);
        c.LastStage = static_cast<std::int32_t>(last);
        c.Score = static_cast<std::int32_t>(score);
        // Exactly the name this copy would give: no other spelling is ours.
        if (ShelfFileName(number, c) != file) return false;
        claim = c;
        return true;
    }
    return false;
}

} // namespace mirelvon
