// The settings file in the browser: the very bytes the desktop game writes
// (CR LF, the same sections), kept in the page's localStorage under one key.
// Another tab may have saved since this one read: the text is read again
// right before every write, so the rankings merge as two desktop copies'.
#pragma once

#include "records/SettingsStore.h"

#include <functional>

namespace mirelvon::platform {

// The key the file is kept under.
constexpr const char* StorageKey = "Mirelvon.ini";

class TPageStore final : public ISettingsStore {
  public:
    TStoredText Load() override;
    void Save(const std::function<std::string(const std::string& stored)>& compose) override;
    std::string Where() const override;

    // Called while a write does not fit: frees some of the storage (the
    // replays') and says whether it did.
    std::function<bool()> MakeRoom;
};

} // namespace mirelvon::platform
