// The finished runs kept in the browser: every replay under one
// localStorage key of its own beside the settings file's, as the text of
// session/ShelfText.h, kept and trimmed by the shelf's own rule
// (TTextShelf). The settings file always wins the storage: when a write
// would not fit, replays go, the oldest no ranking entry finds first.
#pragma once

#include "session/ShelfText.h"

#include <optional>
#include <string>

namespace mirelvon::platform {

// The page's storage under the runs' key ("Mirelvon.replays").
class TPageShelfStorage final : public IShelfStorage {
  public:
    std::optional<std::string> Read() override;
    TTextWrite Write(const std::string& text) override;
};

} // namespace mirelvon::platform
