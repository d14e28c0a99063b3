// The page's check of several replays at once, in a module of its own that
// runs on a Web Worker (platform/web/check.js), so the tab stays
// responsive however many runs it is given: each run added is played
// again at once and only its row is kept; the table is ranked and written
// out as JSON (for the page to show) or CSV (for the player to download),
// as the desktop's --verify makes it.
#include "session/RunTable.h"
#include "session/RunTableFormats.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

namespace {

// The table being made; the worker checks one table at a time.
mirelvon::TRunTable& Table() {
    static mirelvon::TRunTable table;
    return table;
}

char* Copied(const std::string& text) {
    char* p = static_cast<char*>(std::malloc(text.size() + 1));
    if (p) std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void mirelvon_table_clear() {
    Table() = {};
}

// One run, `name` its file's name: its row is made now.
EMSCRIPTEN_KEEPALIVE void mirelvon_table_add(const char* name, const std::uint8_t* bytes,
                                             int length) {
    Table().Rows.push_back(mirelvon::CheckRun(
        name, std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(length))));
}

// The table ranked: 0 its JSON, 1 its CSV; the caller frees it.
EMSCRIPTEN_KEEPALIVE char* mirelvon_table(int form) {
    mirelvon::RankRuns(Table());
    return Copied(form == 1 ? mirelvon::TableCsv(Table()) : mirelvon::TableJson(Table()));
}

} // extern "C"

int main() {
    return 0;
}
