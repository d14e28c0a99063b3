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

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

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

// Where a save through `file` lands: the file itself or, through links, the
// file the last link points to, which a save creates when it is missing and
// its folder is there. A link is never replaced by a plain file.
fs::path WriteTarget(const fs::path& file) {
    fs::path at = file;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(at, ec);
        if (ec || !fs::is_symlink(st)) {
            if (hop > 0 && !fs::exists(st)) {
                const fs::path folder = at.has_parent_path() ? at.parent_path() : fs::path(".");
                if (!fs::is_directory(folder, ec))
                    throw ESettingsWriteError("The settings file " + ShownPath(file) +
                                              " is a link to " + ShownPath(at) + ", whose folder " +
                                              ShownPath(folder) +
                                              " does not exist, so the settings were not saved.");
            }
            return at;
        }
        const fs::path to = fs::read_symlink(at, ec);
        if (ec) FailWrite(file, "its link could not be read (" + ErrorCodeText(ec) + ")");
        at = to.is_absolute() ? to : at.parent_path() / to;
    }
    FailWrite(file, "its links lead round in a circle");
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

// A copy of the game that could not have the lock keeps its text in
// "<file>.<process id>.pending" beside the file; the next save of any copy
// merges its ranking and settings and removes it.
fs::path PendingFile(const fs::path& target, unsigned long processId) {
    fs::path p = target;
    p += "." + std::to_string(processId) + ".pending";
    return p;
}

fs::path LockFileOf(const fs::path& target) {
    fs::path p = target;
    p += ".lock";
    return p;
}

// The pending files beside the file: those the folder lists, and those
// copies recorded in the lock file (a folder may be writable but not
// listable). Oldest first, so that the newest one's settings are taken last.
std::vector<fs::path> PendingFiles(const fs::path& target,
                                   const std::vector<unsigned long>& recorded) {
    const std::string prefix = ShownPath(target.filename()) + ".";
    const std::string suffix = ".pending";
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = ShownPath(it->path().filename());
        if (name.size() <= prefix.size() + suffix.size() ||
            name.compare(0, prefix.size(), prefix) ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix))
            continue;
        const std::string_view id(name.data() + prefix.size(),
                                  name.size() - prefix.size() - suffix.size());
        if (id.size() > 10 || id.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        found.push_back(it->path());
    }
    for (const unsigned long id : recorded) {
        const fs::path p = PendingFile(target, id);
        if (std::find(found.begin(), found.end(), p) == found.end()) found.push_back(p);
    }
    std::vector<std::pair<std::int64_t, fs::path>> dated;
    for (fs::path& p : found)
        dated.emplace_back(ChangeTime(p), std::move(p));
    std::sort(dated.begin(), dated.end());
    found.clear();
    for (auto& [when, p] : dated)
        found.push_back(std::move(p));
    return found;
}

// A cheap fingerprint of a pending file's bytes: only a file that still
// holds what was merged is removed after the save.
std::uint64_t Fingerprint(const std::string& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : bytes)
        h = (h ^ c) * 1099511628211ull;
    return h ^ bytes.size();
}

struct TMergedPending {
    fs::path Name;
    std::uint64_t Print = 0;
};

// `text` with the pending files merged in one at a time (so no more than one
// of them is held at once), each file once however many names it has.
// `merged` gets each name and what its file held; `notice` names the ones
// left alone, once each.
std::string WithPending(std::string text, const fs::path& target,
                        const std::vector<fs::path>& pending,
                        std::vector<TMergedPending>* merged = nullptr,
                        std::string* notice = nullptr) {
    std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t>> seen;
    for (const fs::path& p : pending) {
        TKeptFile kept = ReadKeptFile(p, target);
        if (!kept.Refusal.empty()) {
            if (notice)
                *notice += (notice->empty() ? "" : " ") + std::string("The file ") + ShownPath(p) +
                           " was left alone: " + kept.Refusal +
                           ", so it cannot be another copy's kept runs.";
            continue;
        }
        if (kept.File.State != TReadState::Read) continue;
        const std::pair<std::uint64_t, std::uint64_t> id{kept.Volume, kept.Index};
        const auto same =
            std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == id; });
        std::uint64_t print = 0;
        if (same != seen.end()) {
            print = same->second;
        } else {
            text = MergeKeptFile(text, kept.File.Bytes);
            print = Fingerprint(kept.File.Bytes);
            seen.emplace_back(id, print);
        }
        if (merged) merged->push_back({p, print});
    }
    return text;
}

// What is left to write when the file would grow past what the game reads:
// the lines the game does not own go, the settings and the ranking stay.
std::string WithinCap(const fs::path& target, std::string bytes, const std::string& stored,
                      const TCompose& compose, std::string& notice) {
    if (bytes.size() <= MaxSettingsFileSize) return bytes;
    std::string cut = compose(RankingOnly(stored));
    notice = "The settings file " + ShownPath(target) +
             " would have grown past 64 MiB, which the game no longer reads, so the lines the "
             "game does not use were left out of it. The settings and the ranking were saved.";
    return cut;
}

// Keeps this copy's text in its pending file beside the file, when the file
// may not be written now (`why` says why), and says so.
[[noreturn]] void KeepPending(const fs::path& target, const std::string& text,
                              const std::string& why, const std::string& whenAdded) {
    const fs::path pending = PendingFile(target, CurrentProcessId());
    if (const std::string failed = WriteWholeFile(pending, text, target); !failed.empty())
        FailWrite(target,
                  why + ", and " + ShownPath(pending) + " could not be written either: " + failed);
    std::string said = why;
    said[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(said[0])));
    throw ESettingsKeptWithNotice(said + ", so this game's ranking and settings were kept in " +
                                  ShownPath(pending) + "; " + whenAdded);
}

// Writes the globals over the file `current` was read from ("" for a new
// one). A file that is there but cannot be read is not overwritten: that
// would lose whatever it holds; nor is one the player made read-only. Only
// the holder of the lock writes the file; a copy that cannot have it, or
// finds no lock file it may use, keeps its text in a pending file and says
// so.
void SaveOver(const fs::path& file, const TFileBytes& current, std::chrono::milliseconds lockWait,
              const TCompose& compose) {
    if (current.State == TReadState::Failed) FailUnreadable(file, current);
    const fs::path target = WriteTarget(file);
    if (IsReadOnlyFile(target))
        throw ESettingsWriteError("The settings file " + ShownPath(target) +
                                  " is read-only, so the settings were not saved.");

    const fs::path lockFile = LockFileOf(target);
    TSettingsLock lock(lockFile, target, lockWait);
    // Another copy of the game may have saved since this one read the file.
    const TFileBytes now = ReadWholeFile(target);
    if (now.State == TReadState::Failed) FailUnreadable(file, now);

    if (lock.State() == TLockState::Refused)
        // Saving around a lock the other copies may use would lose their
        // runs: this copy's text waits until the lock file is mended.
        KeepPending(target, compose(now.Bytes),
                    "the lock file " + ShownPath(lockFile) + " was not used: " + lock.Refusal(),
                    "once it is removed (or its owner mends it), the next save of any copy of the "
                    "game adds them to the file.");
    if (lock.State() == TLockState::Busy) {
        // Never write over a save in progress: this copy's text waits beside
        // the file for the next save, which finds it through the lock file
        // even where the folder cannot be listed.
        lock.RecordPending(CurrentProcessId());
        const std::string holder =
            lock.HolderId() ? " (process " + std::to_string(lock.HolderId()) + ")" : "";
        const std::string seconds = std::to_string((lockWait.count() + 999) / 1000);
        KeepPending(target, compose(now.Bytes),
                    "another copy of the game" + holder + " kept the settings file " +
                        ShownPath(target) + " locked for " + seconds + " s",
                    "the next save of any copy of the game adds them to the file.");
    }

    const std::vector<fs::path> pending = PendingFiles(target, RecordedPending(lockFile));
    if (lock.Held()) RemoveLeftTemporaries(target);
    std::vector<TMergedPending> merged;
    std::string notice;
    const std::string stored = WithPending(now.Bytes, target, pending, &merged, &notice);
    std::string capNotice;
    const std::string bytes = WithinCap(target, compose(stored), stored, compose, capNotice);
    if (const std::string why = WriteWholeFile(target, bytes); !why.empty()) FailWrite(target, why);
    // A copy that kept its runs aside once more meanwhile keeps that file.
    for (const TMergedPending& m : merged) {
        const TKeptFile still = ReadKeptFile(m.Name, target);
        if (still.File.State != TReadState::Read || Fingerprint(still.File.Bytes) != m.Print)
            continue;
        std::error_code ec;
        fs::remove(m.Name, ec);
    }
    if (!capNotice.empty()) notice = capNotice + (notice.empty() ? "" : " ") + notice;
    if (!notice.empty()) throw ESettingsKeptWithNotice(notice);
}

// True when a new settings file can be made in the folder now.
bool FolderTakesNewFile(const fs::path& dir) {
    static unsigned long probes = 0;
    fs::path probe = dir / SettingsFileName;
    probe += "." + TemporarySuffix(CurrentProcessId(), 1000000 + probes++);
    return CanMakeFile(probe);
}

// A file (or a link, even a dangling one) is beside the program.
bool SomethingAt(const fs::path& file, const TFileBytes& read) {
    std::error_code ec;
    return read.State != TReadState::Missing || fs::is_symlink(fs::symlink_status(file, ec));
}

} // namespace

std::vector<unsigned long> ParseLockRecords(std::string_view records) {
    std::vector<unsigned long> ids;
    std::size_t at = 0;
    while (at < records.size()) {
        const std::size_t end = records.find('\n', at);
        if (end == std::string_view::npos) break; // a record still being written
        const std::string_view line = records.substr(at, end - at);
        at = end + 1;
        unsigned long id = 0;
        if (line.empty() || line.size() > 9) continue;
        const auto [stop, err] = std::from_chars(line.data(), line.data() + line.size(), id);
        if (err != std::errc() || stop != line.data() + line.size()) continue;
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    return ids;
}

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

// Which file the store keeps: the one beside the program when it is there,
// when there is no user's folder, or when a copy that is not installed can
// make a file beside itself; otherwise the one in the user's folder.
bool TDiskSettingsStore::UsesProgramFolder(const TFileBytes& exe) const {
    const fs::path exeFile = place_.ExeDir / SettingsFileName;
    return SomethingAt(exeFile, exe) || place_.UserDir.empty() ||
           (!place_.Installed && FolderTakesNewFile(place_.ExeDir));
}

TStoredText TDiskSettingsStore::Load() {
    fs::path file = place_.ExeDir / SettingsFileName;
    TFileBytes got = ReadWholeFile(file);
    if (!UsesProgramFolder(got)) {
        file = place_.UserDir / SettingsFileName;
        got = ReadWholeFile(file);
    }
    if (got.State == TReadState::Failed)
        return {{},
                "The settings file " + ShownPath(file) + " could not be read (" + got.Error +
                    "). The game goes on with the default settings."};
    // Runs another copy kept beside the file while it could not save count
    // already.
    try {
        const fs::path target = WriteTarget(file);
        got.Bytes = WithPending(std::move(got.Bytes), target,
                                PendingFiles(target, RecordedPending(LockFileOf(target))));
    } catch (const ESettingsWriteError&) {
        // A link that leads nowhere: nothing is pending beside it.
    }
    return {std::move(got.Bytes), {}}; // empty when there is no file: all defaults
}

void TDiskSettingsStore::Save(const TCompose& compose) {
    const fs::path exeFile = place_.ExeDir / SettingsFileName;
    const TFileBytes exe = ReadWholeFile(exeFile);
    if (UsesProgramFolder(exe)) return SaveOver(exeFile, exe, lockWait_, compose);

    // The program's folder takes no new file (or belongs to the system): the
    // file lives in the user's folder.
    const fs::path userFile = place_.UserDir / SettingsFileName;
    const TFileBytes user = ReadWholeFile(userFile);
    if (user.State == TReadState::Missing) {
        std::error_code ec;
        fs::create_directories(place_.UserDir, ec);
        if (ec) FailWrite(userFile, "its folder could not be made (" + ErrorCodeText(ec) + ")");
    }
    SaveOver(userFile, user, lockWait_, compose);
}

std::string TDiskSettingsStore::Where() const {
    const fs::path exeFile = place_.ExeDir / SettingsFileName;
    if (UsesProgramFolder(ReadWholeFile(exeFile))) return ShownPath(exeFile);
    return ShownPath(place_.UserDir / SettingsFileName);
}

std::filesystem::path TDiskSettingsStore::Folder() const {
    if (UsesProgramFolder(ReadWholeFile(place_.ExeDir / SettingsFileName))) return place_.ExeDir;
    return place_.UserDir;
}

std::string LoadSettings(const TSettingsPlace& place, TGameSettings& game) {
    TDiskSettingsStore store(place);
    return LoadSettings(store, game);
}

void SaveSettings(const TSettingsPlace& place, TGameSettings& game,
                  std::chrono::milliseconds lockWait) {
    TDiskSettingsStore store(place, lockWait);
    SaveSettings(store, game);
}

} // namespace mirelvon
