// Checking many runs into one table: each played again on its own, then
// the duplicates, the categories and the places found over the whole.
#include "session/RunTable.h"

#include "core/NumberFormat.h"
#include "core/Sha256.h"
#include "game/Rules.h"
#include "records/AnsiText.h"
#include "session/ReplayLink.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

namespace mirelvon {

namespace {

void PutNumber(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// What decides the run and nothing else: its settings, its seed, its keys
// at their ticks and, for a run timed by the clock, each tick's
// milliseconds. The name, the claim and the checkpoints are left out, so a
// run sent again under another name (or with another claim) is found.
std::string RunKeyOf(const TReplay& replay) {
    const TReplayHeader& h = replay.Header;
    std::vector<std::uint8_t> bytes;
    for (const std::int64_t v :
         {std::int64_t{h.RulesVersion}, std::int64_t{h.Mode}, std::int64_t{h.StartStage},
          std::int64_t{h.LastStage}, std::int64_t{h.GameTime}, std::int64_t{h.Interval}})
        PutNumber(bytes, static_cast<std::uint64_t>(v));
    PutNumber(bytes, h.Seed);
    for (const TReplayEvent& e : replay.Events) {
        if (e.Kind != TReplayEventKind::Key && e.Kind != TReplayEventKind::Elapsed) continue;
        bytes.push_back(static_cast<std::uint8_t>(e.Kind));
        PutNumber(bytes, static_cast<std::uint64_t>(e.Tick));
        PutNumber(bytes,
                  e.Kind == TReplayEventKind::Key ? e.Key : static_cast<std::uint64_t>(e.Value));
    }
    return Sha256Hex(bytes);
}

// The stages cleared, from the stage ends in order: an attempt's ticks are
// those since the end before it (no tick runs between a stage's end and the
// next start), and the attempts at a stage run on until it is cleared.
std::vector<TStageClear> ClearsOf(const std::vector<TStageOutcome>& outcomes) {
    std::vector<TStageClear> clears;
    std::int64_t before = 0;
    std::int32_t attempts = 0;
    for (const TStageOutcome& o : outcomes) {
        ++attempts;
        const std::int64_t ticks = o.RunTicks - before;
        before = o.RunTicks;
        if (o.Outcome == gsCleared || o.Outcome == gsAllCleared) {
            clears.push_back({o.Stage, ticks, attempts});
            attempts = 0;
        }
    }
    return clears;
}

bool StartsWith(const std::string& text, const char* start) {
    return text.rfind(start, 0) == 0;
}

auto CategoryKey(const TReplayHeader& h) {
    return std::make_tuple(h.RulesVersion, static_cast<int>(h.Mode), h.StartStage, h.LastStage,
                           h.GameTime, h.Interval);
}

} // namespace

std::string FindingName(TRunFinding finding) {
    switch (finding) {
    case TRunFinding::Verified:
        return "verified";
    case TRunFinding::Differs:
        return "differs";
    case TRunFinding::WatchOnly:
        return "can be watched, not proven";
    case TRunFinding::OtherRules:
        return "other rules version";
    case TRunFinding::Damaged:
        return "damaged";
    case TRunFinding::NotReplay:
        break;
    }
    return "not a replay";
}

std::string ClearSeconds(const TStageClear& clear, std::int32_t interval) {
    if (interval <= 0) return {};
    // Hundredths of a second, the nearest (a half upwards).
    const std::int64_t hundredths = (clear.Ticks * interval + 5) / 10;
    std::string fraction = std::to_string(hundredths % 100);
    if (fraction.size() < 2) fraction.insert(0, "0");
    return std::to_string(hundredths / 100) + "." + fraction;
}

std::string CategoryText(const TRunCategory& c) {
    return "rules version " + std::to_string(c.RulesVersion) + ", " + ModeName(c.Mode) +
           " from stage " + std::to_string(c.StartStage) + ", LastStage " +
           std::to_string(c.LastStage) + ", GameTime " + std::to_string(c.GameTime) +
           ", Interval " + std::to_string(c.Interval);
}

std::string CountsLine(const TRunCounts& c) {
    std::string line = std::to_string(c.Verified) + " verified, " + std::to_string(c.Differ) +
                       " differ, " + std::to_string(c.Damaged) + " damaged";
    std::vector<std::string> apart;
    if (c.WatchOnly) apart.push_back(std::to_string(c.WatchOnly) + " watch-only (not proven)");
    if (c.OtherRules) apart.push_back(std::to_string(c.OtherRules) + " of other rules versions");
    if (c.NotReplays) apart.push_back(std::to_string(c.NotReplays) + " not replays");
    if (!apart.empty()) {
        line += "; counted apart: ";
        for (std::size_t i = 0; i < apart.size(); ++i)
            line += (i ? ", " : "") + apart[i];
    }
    return line;
}

TRunRow UnreadRun(const std::string& file, const std::string& why) {
    TRunRow row;
    row.File = file;
    row.Finding = TRunFinding::NotReplay;
    row.Detail = why;
    row.Status = ReplayUnreadable;
    return row;
}

TRunRow CheckRun(const std::string& file, std::span<const std::uint8_t> bytes,
                 const TCheckOptions& options) {
    TRunRow row;
    row.File = file;
    row.Sha256 = Sha256Hex(bytes);
    row.Status = ReplayUnreadable;
    TReplayReading reading = ReadReplay(bytes);
    if (!reading.Ok) {
        row.Detail = reading.Error;
        if (reading.Error == "not a replay") {
            row.Finding = TRunFinding::NotReplay;
        } else if (StartsWith(reading.Error, "rules version ") &&
                   ReadReplayHeader(bytes, row.Header)) {
            // Another version's rules would play it another way: it is
            // told apart from a damaged run, never played.
            row.Finding = TRunFinding::OtherRules;
            row.HasHeader = true;
        } else {
            row.Finding = TRunFinding::Damaged;
        }
        return row;
    }
    const TReplay& replay = reading.Replay;
    row.HasHeader = true;
    row.Header = replay.Header;
    row.Claimed = replay.Claim;
    row.HasName = replay.HasName;
    row.Name = AnsiToUtf8(replay.Name);
    row.RunKey = RunKeyOf(replay);
    if (options.Links) {
        const std::vector<std::uint8_t> packed =
            options.Pack ? options.Pack(bytes) : std::vector<std::uint8_t>();
        row.Link = RunLinkFragment(bytes, packed);
    }
    const TReplayVerdict verdict = VerifyReplay(std::move(reading.Replay));
    row.Status = verdict.Status;
    row.Detail = verdict.Finding;
    row.Replayed = verdict.Replayed;
    row.Ticks = verdict.Ticks;
    row.Clears = ClearsOf(verdict.Outcomes);
    row.Finding = verdict.Status == ReplayAgrees    ? TRunFinding::Verified
                  : verdict.WatchOnly               ? TRunFinding::WatchOnly
                  : verdict.Status == ReplayDiffers ? TRunFinding::Differs
                                                    : TRunFinding::Damaged;
    return row;
}

void RankRuns(TRunTable& table) {
    std::vector<TRunRow>& rows = table.Rows;
    // The first row of each file's bytes, and of each run's keys.
    std::map<std::string, std::size_t> bySha, byKey;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TRunRow& row = rows[i];
        row.DuplicateOf = 0;
        row.DuplicateHow.clear();
        row.Category = 0;
        row.Place = 0;
        if (row.Sha256.empty()) continue;
        if (const auto same = bySha.find(row.Sha256); same != bySha.end()) {
            row.DuplicateOf = same->second + 1;
            row.DuplicateHow = "the same bytes";
        } else if (const auto keys = byKey.find(row.RunKey);
                   !row.RunKey.empty() && keys != byKey.end()) {
            row.DuplicateOf = keys->second + 1;
            row.DuplicateHow = "the same keys and seed";
        }
        bySha.emplace(row.Sha256, i);
        if (!row.RunKey.empty()) byKey.emplace(row.RunKey, i);
    }

    // One category for each combination of rules and settings met.
    using TKey = decltype(CategoryKey(TReplayHeader{}));
    std::map<TKey, std::vector<std::size_t>> members;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].HasHeader) members[CategoryKey(rows[i].Header)].push_back(i);
    table.Categories.clear();
    for (auto& [key, indexes] : members) {
        TRunCategory c;
        const TReplayHeader& h = rows[indexes.front()].Header;
        c.RulesVersion = h.RulesVersion;
        c.Mode = h.Mode;
        c.StartStage = h.StartStage;
        c.LastStage = h.LastStage;
        c.GameTime = h.GameTime;
        c.Interval = h.Interval;
        // Places for proven runs only, each run once (its first row): by
        // the score played again, then fewer ticks, then the file's name.
        std::vector<std::size_t> placed, rest;
        for (const std::size_t i : indexes)
            (rows[i].Finding == TRunFinding::Verified && rows[i].DuplicateOf == 0 ? placed : rest)
                .push_back(i);
        std::sort(placed.begin(), placed.end(), [&](std::size_t a, std::size_t b) {
            const TRunRow& x = rows[a];
            const TRunRow& y = rows[b];
            if (x.Replayed.Score != y.Replayed.Score) return x.Replayed.Score > y.Replayed.Score;
            if (x.Ticks != y.Ticks) return x.Ticks < y.Ticks;
            return x.File < y.File;
        });
        for (std::size_t p = 0; p < placed.size(); ++p)
            rows[placed[p]].Place = p + 1;
        for (const std::size_t i : indexes)
            rows[i].Category = table.Categories.size() + 1;
        c.Rows = placed;
        c.Rows.insert(c.Rows.end(), rest.begin(), rest.end());
        table.Categories.push_back(std::move(c));
    }

    table.Counts = {};
    table.Status = ReplayAgrees;
    for (const TRunRow& row : rows) {
        table.Status = std::max(table.Status, row.Status);
        TRunCounts& n = table.Counts;
        switch (row.Finding) {
        case TRunFinding::Verified:
            ++n.Verified;
            break;
        case TRunFinding::Differs:
            ++n.Differ;
            break;
        case TRunFinding::Damaged:
            ++n.Damaged;
            break;
        case TRunFinding::WatchOnly:
            ++n.WatchOnly;
            break;
        case TRunFinding::OtherRules:
            ++n.OtherRules;
            break;
        case TRunFinding::NotReplay:
            ++n.NotReplays;
            break;
        }
    }
}

TRunTable CheckRuns(const IRunInputs& inputs, const TCheckOptions& options) {
    TRunTable table;
    const std::size_t total = inputs.Count();
    table.Rows.resize(total);
    std::atomic<std::size_t> next{0};
    std::size_t done = 0;
    std::mutex told;
    // Each worker takes the next input, reads it, plays it in games of its
    // own and lets its bytes go before it takes another.
    auto work = [&] {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = next++; i < total; i = next++) {
            const std::string shown = inputs.Shown(i);
            std::string why;
            bytes.clear();
            TRunRow row;
            try {
                row = inputs.Read(i, bytes, why) ? CheckRun(shown, bytes, options)
                                                 : UnreadRun(shown, why);
            } catch (const std::exception& e) {
                row = UnreadRun(shown, std::string("the check failed: ") + e.what());
            }
            bytes = std::vector<std::uint8_t>(); // a large file's room goes back at once
            table.Rows[i] = std::move(row);
            if (options.Progress) {
                const std::lock_guard<std::mutex> lock(told);
                options.Progress(++done, total);
            }
        }
    };
    unsigned workers = options.Workers ? options.Workers : std::thread::hardware_concurrency();
    workers =
        static_cast<unsigned>(std::clamp<std::size_t>(workers, 1, std::max<std::size_t>(total, 1)));
    // The calling thread is one of the workers: one worker needs no thread.
    // A system that gives no more threads (the page's, one that has run
    // out) leaves the work to those there are.
    std::vector<std::thread> threads;
    try {
        for (unsigned w = 1; w < workers; ++w)
            threads.emplace_back(work);
    } catch (const std::system_error&) {
    }
    work();
    for (std::thread& t : threads)
        t.join();
    RankRuns(table);
    return table;
}

} // namespace mirelvon
