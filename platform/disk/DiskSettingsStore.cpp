// The settings file on disk: which file, what is refused, and a save that
// loses nothing. A save writes the complete new file beside the old one and
// renames it over it, so a crash or a full disk at any moment leaves either
// the old file or the new one, never half of each; under a lock between
// copies of the game it first reads the file again and merges the ranking
// another copy may have saved meanwhile. The system calls themselves are in
// SettingsDiskPosix.cpp and SettingsDiskWindows.cpp.
#include "platform/disk/DiskSettingsStore.h"

#include "platform/disk/SettingsDisk.h"
#include "records/Settings.h"
#include "records/SettingsText.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <system_error>

namespace mirelvon {

namespace fs = std::filesystem;

namespace {

using TCompose = std::function<std::string(const std::string&)>;

[[noreturn]] void FailWrite(const fs::path& file, const std::string& why) {
    throw ESettingsWriteError("The settings file " + ShownPath(file) +
                              " could not be written: " + why + ".");
}

[[noreturn]] void FailUnreadable(const fs::path& file, const TFileBytes& current) {
    FailWrite(file, "it could not be read (" + current.Error + "), so it was left as it was");
}

// Saving through a link replaces the file it points to, not the link.
fs::path Resolved(const fs::path& file) {
    std::error_code ec;
    if (fs::is_symlink(file, ec)) {
        fs::path target = fs::weakly_canonical(file, ec);
        if (!ec) return target;
    }
    return file;
}

// The process id in a temporary file's name "<file>.<pid>-<n>.tmp", or
// nothing when the name is not exactly of that form.
std::optional<unsigned long> TemporaryOwner(const std::string& name, const std::string& file) {
    const std::string prefix = file + ".";
    const std::string suffix = ".tmp";
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix))
        return std::nullopt;
    const std::string_view middle(name.data() + prefix.size(),
                                  name.size() - prefix.size() - suffix.size());
    const std::size_t dash = middle.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    auto number = [](std::string_view digits) -> std::optional<unsigned long> {
        unsigned long v = 0;
        if (digits.empty() || digits.size() > 10) return std::nullopt;
        const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (err != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        return v;
    };
    const std::optional<unsigned long> pid = number(middle.substr(0, dash));
    if (!pid || !number(middle.substr(dash + 1))) return std::nullopt;
    return pid;
}

// Removes what saves that were killed left beside the file. Called under the
// lock, so no other copy is saving; a file of a process that still runs is
// left alone all the same.
void RemoveLeftTemporaries(const fs::path& target) {
    const std::string file = ShownPath(target.filename());
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<unsigned long> owner =
            TemporaryOwner(ShownPath(it->path().filename()), file);
        if (!owner) continue;
        if (*owner != CurrentProcessId() && ProcessIsRunning(*owner)) continue;
        std::error_code kindEc;
        if (!it->is_regular_file(kindEc) || it->is_symlink(kindEc)) continue;
        std::error_code removeEc;
        fs::remove(it->path(), removeEc);
    }
}

// Writes the globals over the file `current` was read from ("" for a new
// one). A file that is there but cannot be read is not overwritten: that
// would lose whatever it holds; nor is one the player made read-only.
void SaveOver(const fs::path& file, const TFileBytes& current, std::chrono::milliseconds lockWait,
              const TCompose& compose) {
    if (current.State == TReadState::Failed) FailUnreadable(file, current);
    const fs::path target = Resolved(file);
    if (IsReadOnlyFile(target))
        throw ESettingsWriteError("The settings file " + ShownPath(target) +
                                  " is read-only, so the settings were not saved.");

    fs::path lockFile = target;
    lockFile += ".lock";
    const TSettingsLock lock(lockFile, target, lockWait);
    // Another copy of the game may have saved since this one read the file.
    const TFileBytes now = ReadWholeFile(target);
    if (now.State == TReadState::Failed) FailUnreadable(file, now);
    if (lock.Held()) RemoveLeftTemporaries(target);

    const std::string bytes = compose(now.Bytes);
    if (const std::string why = WriteWholeFile(target, bytes); !why.empty()) FailWrite(target, why);
}

} // namespace

fs::path DefaultUserSettingsDir() {
#ifdef _WIN32
    if (const wchar_t* appData = _wgetenv(L"APPDATA"); appData && *appData)
        return fs::path(appData) / L"Mirelvon";
    return {};
#else
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return fs::path(xdg) / "mirelvon";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".config" / "mirelvon";
    return {};
#endif
}

TStoredText TDiskSettingsStore::Load() {
    const TSettingsPlace& place = place_;
    // A file beside the program always wins; the user's folder is read only
    // when there is none.
    fs::path file = place.ExeDir / SettingsFileName;
    TFileBytes got = ReadWholeFile(file);
    if (got.State == TReadState::Missing && !place.UserDir.empty()) {
        file = place.UserDir / SettingsFileName;
        got = ReadWholeFile(file);
    }
    if (got.State == TReadState::Failed)
        return {{},
                "The settings file " + ShownPath(file) + " could not be read (" + got.Error +
                    "). The game goes on with the default settings."};
    return {std::move(got.Bytes), {}}; // empty when there is no file: all defaults
}

void TDiskSettingsStore::Save(const TCompose& compose) {
    const TSettingsPlace& place = place_;
    const std::chrono::milliseconds lockWait = lockWait_;
    const fs::path exeFile = place.ExeDir / SettingsFileName;
    const TFileBytes exe = ReadWholeFile(exeFile);
    if (exe.State != TReadState::Missing) return SaveOver(exeFile, exe, lockWait, compose);
    if (place.UserDir.empty()) return SaveOver(exeFile, exe, lockWait, compose);

    const fs::path userFile = place.UserDir / SettingsFileName;
    const TFileBytes user = ReadWholeFile(userFile);
    if (user.State != TReadState::Missing) return SaveOver(userFile, user, lockWait, compose);

    if (place.Installed) {
        // The program's folder belongs to the system, even when it could be
        // written (as root): a new file goes to the user's folder at once.
        std::error_code ec;
        fs::create_directories(place.UserDir, ec);
        if (ec) FailWrite(userFile, "its folder could not be made (" + ErrorCodeText(ec) + ")");
        return SaveOver(userFile, user, lockWait, compose);
    }
    try {
        SaveOver(exeFile, exe, lockWait, compose);
    } catch (const ESettingsWriteError& beside) {
        // The program's folder cannot be written (an installed game): keep
        // the file in the user's configuration folder instead.
        std::error_code ec;
        fs::create_directories(place.UserDir, ec);
        if (ec)
            FailWrite(userFile,
                      "its folder could not be made (" + ErrorCodeText(ec) + "); " + beside.what());
        SaveOver(userFile, user, lockWait, compose);
    }
}

std::string TDiskSettingsStore::Where() const {
    const fs::path exeFile = place_.ExeDir / SettingsFileName;
    if (place_.UserDir.empty() || ReadWholeFile(exeFile).State != TReadState::Missing)
        return ShownPath(exeFile);
    const fs::path userFile = place_.UserDir / SettingsFileName;
    if (place_.Installed || ReadWholeFile(userFile).State != TReadState::Missing)
        return ShownPath(userFile);
    return ShownPath(exeFile);
}

std::string LoadSettings(const TSettingsPlace& place) {
    TDiskSettingsStore store(place);
    return LoadSettings(store);
}

void SaveSettings(const TSettingsPlace& place, std::chrono::milliseconds lockWait) {
    TDiskSettingsStore store(place, lockWait);
    SaveSettings(store);
}

} // namespace mirelvon
