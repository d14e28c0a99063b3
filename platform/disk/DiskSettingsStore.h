// The settings file on the desktop: "Mirelvon.ini" beside the program, or in
// the user's configuration folder, written so that nothing is ever half
// saved and two copies of the game never lose each other's runs.
#pragma once

#include "records/SettingsStore.h"
#include "records/Variables.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace mirelvon {

struct TFileBytes;

// Where the settings file lives: beside the program, or, when that folder
// cannot be written, in the user's configuration folder. A copy that is not
// installed keeps its file beside itself whenever it can make one there,
// even when the user's folder holds a file from another copy. An installed
// game (its folder belongs to the system) keeps its file in the user's
// folder; a file already beside it still wins.
struct TSettingsPlace {
    std::filesystem::path ExeDir;  // the program's folder
    std::filesystem::path UserDir; // e.g. ~/.config/mirelvon; empty for none
    bool Installed = false;        // the user's folder is the home of a new file
};

// The user's configuration folder for the game on this system (may be empty).
std::filesystem::path DefaultUserSettingsDir();

// How long a save waits for another copy of the game to finish its own: long
// enough for a slow disk, short enough to be done before a logout gives up.
constexpr std::chrono::milliseconds SettingsLockWait{10000};

// A save writes the complete new file beside the old one and renames it over
// it; under a lock between copies of the game it first reads the file again,
// and the game merges the ranking another copy may have saved meanwhile. The
// file is written only under the lock: when another copy holds it all the
// wait long, this copy's text is kept in a pending file beside it
// ("Mirelvon.ini.<process id>.pending"), whose ranking the next save of any
// copy merges before it removes the file (ESettingsKeptWithNotice says so).
// A file that is there but cannot be read, or that the player made
// read-only, is never overwritten; a link is written through.
class TDiskSettingsStore final : public ISettingsStore {
  public:
    explicit TDiskSettingsStore(TSettingsPlace place,
                                std::chrono::milliseconds lockWait = SettingsLockWait)
        : place_(std::move(place)), lockWait_(lockWait) {}
    TStoredText Load() override;
    void Save(const std::function<std::string(const std::string&)>& compose) override;
    std::string Where() const override;
    // The folder of the file Where names (a linked file's link's folder).
    std::filesystem::path Folder() const;
    const TSettingsPlace& Place() const { return place_; }

  private:
    bool UsesProgramFolder(const TFileBytes& exe) const;
    TSettingsPlace place_;
    std::chrono::milliseconds lockWait_;
};

// A game's settings read from, and saved to, the disk store of `place`.
std::string LoadSettings(const TSettingsPlace& place, TGameSettings& game);
void SaveSettings(const TSettingsPlace& place, TGameSettings& game,
                  std::chrono::milliseconds lockWait = SettingsLockWait);

} // namespace mirelvon
