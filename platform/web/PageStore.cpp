// localStorage through the page's script (page.js), which turns the stored
// text into the file's bytes and back: here are only bytes.
#include "platform/web/PageStore.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>

namespace mirelvon::platform {

namespace {

// clang-format off
// 0: read (the bytes are in a malloc'd block at *data, *length long; no
// block for a missing file); 1: the page has no storage.
EM_JS(int, js_storage_read, (char** data, int* length), {
    const bytes = Module.page.storageRead();
    HEAP32[data >> 2] = 0;
    HEAP32[length >> 2] = 0;
    if (bytes === null) return 1;
    if (bytes === undefined) return 0;
    const p = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, p);
    HEAP32[data >> 2] = p;
    HEAP32[length >> 2] = bytes.length;
    return 0;
});
// 0: kept; 1: the page has no storage; 2: the storage is full.
EM_JS(int, js_storage_write, (const char* data, int length), {
    return Module.page.storageWrite(HEAPU8.subarray(data, data + length));
});
// clang-format on

constexpr const char* NoStorage =
    "This browser keeps no storage for this page (a private window, or storage is "
    "switched off): the game plays on, but the ranking and the settings will not be kept.";

// What the store holds now; false when the page has no storage.
bool ReadNow(std::string& text) {
    char* data = nullptr;
    int length = 0;
    if (js_storage_read(&data, &length) != 0) return false;
    text.assign(data != nullptr ? data : "",
                data != nullptr ? static_cast<std::size_t>(length) : 0);
    std::free(data);
    return true;
}

} // namespace

TStoredText TPageStore::Load() {
    TStoredText got;
    if (!ReadNow(got.Text)) got.Error = NoStorage;
    return got;
}

void TPageStore::Save(const std::function<std::string(const std::string&)>& compose) {
    std::string stored;
    if (!ReadNow(stored)) throw ESettingsWriteError(NoStorage);
    const std::string next = compose(stored);
    // The settings file wins the storage: what else the page keeps makes
    // room for it.
    int written = js_storage_write(next.data(), static_cast<int>(next.size()));
    while (written == 2 && MakeRoom && MakeRoom())
        written = js_storage_write(next.data(), static_cast<int>(next.size()));
    switch (written) {
    case 0:
        return;
    case 1:
        throw ESettingsWriteError(NoStorage);
    default:
        throw ESettingsWriteError("This browser's storage for this page is full: the ranking "
                                  "and the settings were not saved. Download the file to keep "
                                  "them, or free some of the site's storage.");
    }
}

std::string TPageStore::Where() const {
    return std::string("this browser's storage for the page (localStorage, key \"") + StorageKey +
           "\")";
}

} // namespace mirelvon::platform
