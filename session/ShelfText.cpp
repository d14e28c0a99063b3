// The finished runs kept as one text, and the list of them the page shows.
#include "session/ShelfText.h"

#include "core/Base64.h"
#include "records/AnsiText.h"
#include "session/ReplayFormat.h"
#include "session/ReplayLink.h"

#include <algorithm>

namespace mirelvon {

namespace {

// Packs finished runs into one text, unpacks them, and uses a ranking to decide which go and how
// they are listed. The free functions work on a vector of runs and name a run by its place in it,
// written as a decimal string, so those names hold only until the vector changes. TTextShelf keeps
// no runs between calls: it reads and parses the stored text afresh, and a change writes the whole
// text back. What it does carry over is the outcome of earlier checks and whether the player has
// been told of a failure.
constexpr const char* FirstLine = "Mirelvon replays 1";

// A name as the ranking shows it, with nothing in it that parts the
// listing's fields or lines, or ends the text handed to the page.
std::string ListedName(const std::string& bytes) {
    std::string name;
    for (const char ch : AnsiToUtf8(bytes)) {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
        // pass for control characters without this cast.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            name += "\xEF\xBF\xBD"; // U+FFFD
        else
            name += ch;
    }
    return name;
}

// A replay that cannot be read still gets an entry, with claim and name left at their defaults, so
// entries stay in step with the runs.
TShelvedRun ShelvedRun(std::size_t place, std::uint64_t number, const TReplayReading& r) {
    TShelvedRun s;
    s.File = std::to_string(place);
    s.Number = number;
    if (r.Ok) {
        s.Claim = r.Replay.Claim;
        s.Name = r.Replay.Name;
    }
    return s;
}

} // namespace

std::string ShelfText(const std::vector<TKeptRun>& runs) {
    std::string text = std::string(FirstLine) + "\n";
    for (const TKeptRun& r : runs)
        text += std::to_string(r.Number) + " " + Base64(r.Bytes) + "\n";
    return text;
}

// A text whose first line differs from FirstLine in any way, or has no line break, yields no runs.
std::vector<TKeptRun> ShelfRuns(const std::string& text) {
    std::vector<TKeptRun> runs;
    std::size_t at = text.find('\n');
    if (at == std::string::npos || text.compare(0, at, FirstLine) != 0) return runs;
    // Here `at` stands on a line break and is stepped past it: the first line's 18 characters put
    // the break at 18, so the first run starts at 19.
    while (++at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end;
        const std::size_t space = line.find(' ');
        const std::uint64_t number = ShelfNumber(line.substr(0, space) + "-");
        TKeptRun run;
        // The test for a missing space must come first: npos + 1 wraps to 0, and the whole line
        // would be decoded as a replay.
        if (space == std::string::npos || number == 0 ||
            !FromBase64(line.substr(space + 1), run.Bytes))
            continue;
        run.Number = number;
        runs.push_back(std::move(run));
    }
    return runs;
}

std::vector<TShelvedRun> Shelved(const std::vector<TKeptRun>& runs, const TScoreRanks& ranking,
                                 const TReplayChecker& check) {
    std::vector<TShelvedRun> shelved;
    for (std::size_t i = 0; i < runs.size(); ++i)
        shelved.push_back(ShelvedRun(i, runs[i].Number, ReadReplay(runs[i].Bytes)));
    CheckRunsOfRanking(shelved, ranking, [&](const TShelvedRun& s) {
        return check(runs[static_cast<std::size_t>(std::stoul(s.File))]);
    });
    return shelved;
}

// The new number is one above the highest present: runs 3 and 7 give 8, an empty shelf gives 1. It
// is returned even when the rule drops the new run at once.
std::uint64_t KeepRun(std::vector<TKeptRun>& runs, std::vector<std::uint8_t> replay,
                      const TScoreRanks& ranking, const TReplayChecker& check) {
    std::uint64_t number = 0;
    for (const TKeptRun& r : runs)
        number = std::max(number, r.Number);
    runs.push_back({++number, std::move(replay)});
    // Drops are marked first and carried out afterwards, since erasing on the way would shift the
    // places the remaining names refer to.
    std::vector<bool> dropped(runs.size(), false);
    for (const std::string& f : RunsToDrop(Shelved(runs, ranking, check), ranking))
        dropped[std::stoul(f)] = true;
    std::vector<TKeptRun> kept;
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (!dropped[i]) kept.push_back(std::move(runs[i]));
    runs = std::move(kept);
    return number;
}

// Age decides only within a group. With runs numbered 4, 2 and 9, if the rule names places 0 and
// 2, the answer is place 0 (number 4), though number 2 is older.
std::size_t FirstToGo(const std::vector<TKeptRun>& runs, const TScoreRanks& ranking,
                      const TReplayChecker& check) {
    std::size_t first = runs.size();
    // runs.size() means nothing chosen yet; testing it first keeps runs[first] from reading past
    // the end.
    const auto older = [&](std::size_t i) {
        return first == runs.size() || runs[i].Number < runs[first].Number;
    };
    for (const std::string& f : RunsToDrop(Shelved(runs, ranking, check), ranking, 0)) {
        const std::size_t i = static_cast<std::size_t>(std::stoul(f));
        if (older(i)) first = i;
    }
    if (first == runs.size())
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (older(i)) first = i;
    return first;
}

std::string RunsListing(const std::vector<TKeptRun>& runs, const TScoreRanks& ranking,
                        const TReplayChecker& check) {
    // Each entry finds its run by the shelf's one rule; a run two equal
    // entries find is listed at the better place.
    std::vector<TReplayReading> read;
    // Built here rather than by Shelved because the readings are needed again below for the claim,
    // name and header.
    std::vector<TShelvedRun> shelved;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        read.push_back(ReadReplay(runs[i].Bytes));
        shelved.push_back(ShelvedRun(i, runs[i].Number, read.back()));
    }
    CheckRunsOfRanking(shelved, ranking, [&](const TShelvedRun& s) {
        return check(runs[static_cast<std::size_t>(std::stoul(s.File))]);
    });
    // Places count from 1 so that 0 can mean unranked.
    std::vector<std::size_t> place(runs.size(), 0);
    for (std::size_t e = 0; e < ranking.size(); ++e) {
        const std::size_t i = RunOfEntry(shelved, ranking[e]);
        if (i < runs.size() && place[i] == 0) place[i] = e + 1;
    }
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (read[i].Ok) order.push_back(i);
    // Places 0, 2, 1, 0 with numbers 5, 3, 8, 9 come out as numbers 8, 3, 9, 5.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if ((place[a] != 0) != (place[b] != 0)) return place[a] != 0;
        return place[a] != 0 ? place[a] < place[b] : runs[a].Number > runs[b].Number;
    });
    std::string text;
    std::size_t others = 0;
    for (const std::size_t i : order) {
        // Only unranked runs are counted, and the eleventh ends the loop. Nothing ranked is lost,
        // because the sort put those first.
        if (place[i] == 0 && ++others > 10) break;
        const TReplay& replay = read[i].Replay;
        text += std::to_string(runs[i].Number) + "\t" + std::to_string(place[i]) + "\t" +
                ClaimText(replay.Claim) + "\t" + ListedName(replay.Name) + "\t" +
                ChallengeLinkFragment(ChallengeOf(replay.Header)) + "\t" + Base64(runs[i].Bytes) +
                "\t" + ShelfFileName(runs[i].Number, replay.Claim) + "\n";
    }
    return text;
}

} // namespace mirelvon

namespace mirelvon {

// The returned function holds `this`, so it must not outlive the shelf. Refusals are remembered as
// well, and the key comes from the bytes, so a run's number plays no part.
TReplayChecker TTextShelf::Checker() {
    return [this](const TKeptRun& run) {
        const auto key = std::make_pair(Fnv1a(run.Bytes), run.Bytes.size());
        if (const auto known = checked_.find(key); known != checked_.end()) return known->second;
        ++checks_;
        const TRunCheck found = holds_(run.Bytes) ? TRunCheck::Verified : TRunCheck::Refused;
        checked_.emplace(key, found);
        return found;
    };
}

std::vector<TKeptRun> TTextShelf::Runs() {
    const std::optional<std::string> text = storage_.Read();
    return text ? ShelfRuns(*text) : std::vector<TKeptRun>{};
}

TTextWrite TTextShelf::Write(const std::vector<TKeptRun>& runs) {
    // No runs are written as an empty text, not as a lone first line.
    return storage_.Write(runs.empty() ? "" : ShelfText(runs));
}

void TTextShelf::RunRecorded(const std::vector<std::uint8_t>& replay, const TScoreRanks& ranking) {
    // The player's own run, just played: it holds without playing it again.
    checked_[std::make_pair(Fnv1a(replay), replay.size())] = TRunCheck::Verified;
    // Keep stands first so that it runs each time; with told_ in front, later runs would no longer
    // be kept after the first message. The verdict above must be stored before it, as Keep
    // consults the checker.
    if (Keep(replay, ranking) || told_) return;
    told_ = true;
    tell_("This browser's storage for the page has no room for the run's replay: it was not "
          "kept. The ranking and the settings come first and are kept.");
}

bool TTextShelf::Keep(const std::vector<std::uint8_t>& replay, const TScoreRanks& ranking) {
    // The shelf's own trimming first, then, while the storage is full, the
    // run to go first, down to none.
    std::vector<TKeptRun> kept = Runs();
    const std::uint64_t number = KeepRun(kept, replay, ranking, Checker());
    for (;;) {
        switch (Write(kept)) {
        case TTextWrite::Kept:
            // A successful write is not enough: the new run may itself have been dropped, by the
            // rule or to make room.
            return std::any_of(kept.begin(), kept.end(),
                               [&](const TKeptRun& r) { return r.Number == number; });
        case TTextWrite::NoStorage:
            return true; // a page with no storage has said so, and keeps nothing
        case TTextWrite::Full:
            break;
        }
        // Each refusal costs one run, so the loop ends; the empty list is also tried before giving
        // up.
        if (kept.empty()) return false;
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(FirstToGo(kept, ranking, Checker())));
    }
}

bool TTextShelf::DropOne(const TScoreRanks& ranking) {
    const std::optional<std::string> text = storage_.Read();
    if (!text) return false;
    std::vector<TKeptRun> runs = ShelfRuns(*text);
    // A text that holds no run goes whole.
    do {
        if (!runs.empty())
            runs.erase(runs.begin() +
                       static_cast<std::ptrdiff_t>(FirstToGo(runs, ranking, Checker())));
        // Further runs go only while the write is not reported as kept, the last try being with no
        // runs left.
        if (Write(runs) == TTextWrite::Kept) return true;
    } while (!runs.empty());
    return false;
}

std::string TTextShelf::Listing(const TScoreRanks& ranking) {
    return RunsListing(Runs(), ranking, Checker());
}

std::vector<TShelvedRun> TTextShelf::KeptRuns(const TScoreRanks& ranking) {
    const std::vector<TKeptRun> runs = Runs();
    std::vector<TShelvedRun> shelved = Shelved(runs, ranking, Checker());
    // The names change only after Shelved is done, because its check reads File as a place.
    // Numbers stay valid when places shift, and ReadKeptRun looks runs up by them.
    for (std::size_t i = 0; i < runs.size(); ++i)
        shelved[i].File = std::to_string(runs[i].Number);
    return shelved;
}

bool TTextShelf::ReadKeptRun(const std::string& file, std::vector<std::uint8_t>& bytes) {
    // Names are compared as text, so "07" does not find run 7. The list is a fresh copy, so its
    // bytes can be moved out; `bytes` is untouched when nothing matches.
    for (TKeptRun& r : Runs())
        if (std::to_string(r.Number) == file) {
            bytes = std::move(r.Bytes);
            return true;
        }
    return false;
}

} // namespace mirelvon
