// The finished runs kept in the browser's storage.
#include "platform/web/PageReplays.h"

#include "platform/headless/ReplayCheck.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

namespace mirelvon::platform {

namespace {

// clang-format off
// The key's text in a malloc'd block (0 when there is none or no storage).
EM_JS(char*, js_replays_read, (), {
    const text = Module.page.replaysRead();
    if (text === null) return 0;
    const size = lengthBytesUTF8(text) + 1;
    const p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});
// 0: kept; 1: the page has no storage; 2: the storage is full. "" removes
// the key.
EM_JS(int, js_replays_write, (const char* text), {
    return Module.page.replaysWrite(UTF8ToString(text));
});
// clang-format on

std::vector<TKeptRun> ReadRuns() {
    char* text = js_replays_read();
    if (text == nullptr) return {};
    std::vector<TKeptRun> runs = ShelfRuns(text);
    std::free(text);
    return runs;
}

int WriteRuns(const std::vector<TKeptRun>& runs) {
    return js_replays_write(runs.empty() ? "" : ShelfText(runs).c_str());
}

} // namespace

std::vector<TKeptRun> KeptRuns() {
    return ReadRuns();
}

namespace {
// What each replay, by its checksum and size, was found to be.
std::map<std::pair<std::uint32_t, std::size_t>, TRunCheck>& Checked() {
    static std::map<std::pair<std::uint32_t, std::size_t>, TRunCheck> checked;
    return checked;
}
std::pair<std::uint32_t, std::size_t> CheckKey(const std::vector<std::uint8_t>& replay) {
    return {Fnv1a(replay), replay.size()};
}
} // namespace

TReplayChecker KeptRunChecker() {
    return [](const TKeptRun& run) {
        const auto key = CheckKey(run.Bytes);
        const auto known = Checked().find(key);
        if (known != Checked().end()) return known->second;
        const TRunCheck found =
            headless::ReplayHolds(run.Bytes) ? TRunCheck::Verified : TRunCheck::Refused;
        Checked().emplace(key, found);
        return found;
    };
}

void TPageReplays::RunRecorded(const std::vector<std::uint8_t>& replay,
                               const TScoreRanks& ranking) {
    // The player's own run, just played: it holds without playing it again.
    Checked()[CheckKey(replay)] = TRunCheck::Verified;
    if (Keep(replay, ranking) || told_) return;
    told_ = true;
    tell_("This browser's storage for the page has no room for the run's replay: it was not "
          "kept. The ranking and the settings come first and are kept.");
}

bool TPageReplays::Keep(const std::vector<std::uint8_t>& replay, const TScoreRanks& ranking) {
    // The shelf's own trimming first, then, while the storage is full, the
    // run to go first, down to none.
    std::vector<TKeptRun> kept = ReadRuns();
    const std::uint64_t number = KeepRun(kept, replay, ranking, KeptRunChecker());
    for (;;) {
        switch (WriteRuns(kept)) {
        case 0:
            return std::any_of(kept.begin(), kept.end(),
                               [&](const TKeptRun& r) { return r.Number == number; });
        case 1:
            return true; // a page with no storage has said so, and keeps nothing
        default:
            break;
        }
        if (kept.empty()) return false;
        kept.erase(kept.begin() +
                   static_cast<std::ptrdiff_t>(FirstToGo(kept, ranking, KeptRunChecker())));
    }
}

std::vector<TShelvedRun> TPageReplays::KeptRuns(const TScoreRanks& ranking) {
    const std::vector<TKeptRun> runs = ReadRuns();
    std::vector<TShelvedRun> shelved = Shelved(runs, ranking, KeptRunChecker());
    for (std::size_t i = 0; i < runs.size(); ++i)
        shelved[i].File = std::to_string(runs[i].Number);
    return shelved;
}

bool TPageReplays::ReadKeptRun(const std::string& file, std::vector<std::uint8_t>& bytes) {
    for (TKeptRun& r : ReadRuns())
        if (std::to_string(r.Number) == file) {
            bytes = std::move(r.Bytes);
            return true;
        }
    return false;
}

bool TPageReplays::DropOne(const TScoreRanks& ranking) {
    char* text = js_replays_read();
    if (text == nullptr) return false;
    std::vector<TKeptRun> runs = ShelfRuns(text);
    std::free(text);
    // A text that holds no run goes whole.
    do {
        if (!runs.empty())
            runs.erase(runs.begin() +
                       static_cast<std::ptrdiff_t>(FirstToGo(runs, ranking, KeptRunChecker())));
        if (WriteRuns(runs) == 0) return true;
    } while (!runs.empty());
    return false;
}

} // namespace mirelvon::platform
