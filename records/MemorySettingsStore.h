// A settings store in memory: the tests' file, and a game that keeps nothing.
#pragma once

#include "records/SettingsStore.h"

#include <string>

namespace mirelvon {

class TMemorySettingsStore final : public ISettingsStore {
  public:
    std::string Text;      // what is stored
    std::string LoadError; // when set, Load reports it
    std::string SaveError; // when set, Save raises it and keeps nothing
    int Saves = 0;         // how many saves were kept

    TStoredText Load() override { return {LoadError.empty() ? Text : std::string(), LoadError}; }
    void Save(const std::function<std::string(const std::string&)>& compose) override {
        std::string next = compose(Text);
        if (!SaveError.empty()) throw ESettingsWriteError(SaveError);
        Text = std::move(next);
        ++Saves;
    }
    std::string Where() const override { return "memory"; }
};

} // namespace mirelvon
