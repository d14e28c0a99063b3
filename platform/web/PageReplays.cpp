// The finished runs kept in the browser's storage.
#include "platform/web/PageReplays.h"

#include <emscripten.h>

#include <cstdlib>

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

} // namespace

std::optional<std::string> TPageShelfStorage::Read() {
    char* text = js_replays_read();
    if (text == nullptr) return std::nullopt;
    std::string got(text);
    std::free(text);
    return got;
}

TTextWrite TPageShelfStorage::Write(const std::string& text) {
    switch (js_replays_write(text.c_str())) {
    case 0:
        return TTextWrite::Kept;
    case 1:
        return TTextWrite::NoStorage;
    default:
        return TTextWrite::Full;
    }
}

} // namespace mirelvon::platform
