// The finished runs kept in the browser's storage.
#include "platform/web/PageReplays.h"

#include "core/Base64.h"

#include "records/Variables.h"
#include "session/ReplayFormat.h"
#include "session/ReplayShelf.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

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

constexpr const char* FirstLine = "Mirelvon replays 1";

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

// The runs as the shelf's trimming takes them, named by their place.
std::vector<TShelvedRun> Shelved(const std::vector<TKeptRun>& runs) {
    std::vector<TShelvedRun> shelved;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        TShelvedRun s;
        s.File = std::to_string(i);
        s.Number = runs[i].Number;
        const TReplayReading r = ReadReplay(runs[i].Bytes);
        if (r.Ok) {
            s.Claim = r.Replay.Claim;
            s.Name = r.Replay.Name;
        }
        shelved.push_back(s);
    }
    return shelved;
}

// The run to give up first: the oldest no ranking entry finds, else the
// oldest.
std::size_t FirstToGo(const std::vector<TKeptRun>& runs) {
    std::size_t first = runs.size();
    const auto older = [&](std::size_t i) {
        return first == runs.size() || runs[i].Number < runs[first].Number;
    };
    for (const std::string& f : RunsToDrop(Shelved(runs), ScoreRanks, 0)) {
        const std::size_t i = static_cast<std::size_t>(std::stoul(f));
        if (older(i)) first = i;
    }
    if (first == runs.size())
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (older(i)) first = i;
    return first;
}

} // namespace

std::vector<TKeptRun> KeptRuns() {
    return ReadRuns();
}

std::string ShelfText(const std::vector<TKeptRun>& runs) {
    std::string text = std::string(FirstLine) + "\n";
    for (const TKeptRun& r : runs)
        text += std::to_string(r.Number) + " " + Base64(r.Bytes) + "\n";
    return text;
}

std::vector<TKeptRun> ShelfRuns(const std::string& text) {
    std::vector<TKeptRun> runs;
    std::size_t at = text.find('\n');
    if (at == std::string::npos || text.compare(0, at, FirstLine) != 0) return runs;
    while (++at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end;
        const std::size_t space = line.find(' ');
        const std::uint64_t number = ShelfNumber(line.substr(0, space) + "-");
        TKeptRun run;
        if (space == std::string::npos || number == 0 ||
            !FromBase64(line.substr(space + 1), run.Bytes))
            continue;
        run.Number = number;
        runs.push_back(std::move(run));
    }
    return runs;
}

void TPageReplays::RunRecorded(const TRunEnd&, const std::vector<std::uint8_t>& replay) {
    if (Keep(replay) || told_) return;
    told_ = true;
    tell_("This browser's storage for the page has no room for the run's replay: it was not "
          "kept. The ranking and the settings come first and are kept.");
}

bool TPageReplays::Keep(const std::vector<std::uint8_t>& replay) {
    std::vector<TKeptRun> runs = ReadRuns();
    std::uint64_t number = 0;
    for (const TKeptRun& r : runs)
        number = std::max(number, r.Number);
    runs.push_back({number + 1, replay});

    // The shelf's own trimming first, then, while the storage is full, the
    // run to go first, down to none.
    std::vector<bool> dropped(runs.size(), false);
    for (const std::string& f : RunsToDrop(Shelved(runs), ScoreRanks))
        dropped[std::stoul(f)] = true;
    std::vector<TKeptRun> kept;
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (!dropped[i]) kept.push_back(std::move(runs[i]));
    for (;;) {
        switch (WriteRuns(kept)) {
        case 0:
            return std::any_of(kept.begin(), kept.end(),
                               [&](const TKeptRun& r) { return r.Number == number + 1; });
        case 1:
            return true; // a page with no storage has said so, and keeps nothing
        default:
            break;
        }
        if (kept.empty()) return false;
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(FirstToGo(kept)));
    }
}

std::vector<TShelvedRun> TPageReplays::KeptRuns() {
    const std::vector<TKeptRun> runs = ReadRuns();
    std::vector<TShelvedRun> shelved = Shelved(runs);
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

bool TPageReplays::DropOne() {
    char* text = js_replays_read();
    if (text == nullptr) return false;
    std::vector<TKeptRun> runs = ShelfRuns(text);
    std::free(text);
    // A text that holds no run goes whole.
    do {
        if (!runs.empty()) runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(FirstToGo(runs)));
        if (WriteRuns(runs) == 0) return true;
    } while (!runs.empty());
    return false;
}

} // namespace mirelvon::platform
