// The settings file's few dealings with the system, written once for POSIX
// (SettingsDiskPosix.cpp) and once for Windows (SettingsDiskWindows.cpp):
// reading a file whole, writing it safely, a lock between copies of the
// game, and the system's own words for what went wrong.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace mirelvon {

// Files above this size are no settings file: reading stops there.
constexpr std::uint64_t MaxSettingsFileSize = 64ull * 1024 * 1024;

enum class TReadState { Missing, Read, Failed };

struct TFileBytes {
    TReadState State = TReadState::Missing;
    std::string Bytes;
    std::string Error; // why it could not be read, in words
};

// Reads a regular file of at most MaxSettingsFileSize bytes. A folder, a
// pipe, a device (even behind a link) or a larger file is Failed, and it is
// found out without waiting on it or reading it.
TFileBytes ReadWholeFile(const std::filesystem::path& file);

// True when the file is there and the player has marked it read-only: no
// write permission for anyone (POSIX), the read-only attribute (Windows). A
// file the player may not write for another reason (another owner) is no
// read-only file: a save may still replace it where its folder allows.
bool IsReadOnlyFile(const std::filesystem::path& file);

// True when the file `probe` (a name nobody else uses) can be made now in its
// folder; it is removed again at once.
bool CanMakeFile(const std::filesystem::path& probe);

// Puts `bytes` into `target`: a new file beside it, flushed to the disk and
// renamed over it, so that an interruption leaves the old file or the new
// one. The new file keeps the old one's owner, group and mode (a first file
// takes those of `like` when that file is there; made by an administrator
// (root) in someone else's folder, it is given the folder's owner). When the
// folder takes no new file but the target can be written, the target is
// written in place instead: the room for the new length is reserved first, so
// a full disk leaves the old bytes as they were; then the whole new content,
// cut to its length and flushed. The new file is named `target` + "." +
// TemporarySuffix(CurrentProcessId(), n). Returns "" on success, else why
// not, in words.
std::string WriteWholeFile(const std::filesystem::path& target, const std::string& bytes,
                           const std::filesystem::path& like = {});

// The name a save gives its temporary file after the settings file's name:
// "<process id>-<n>.tmp".
std::string TemporarySuffix(unsigned long processId, unsigned long n);
unsigned long CurrentProcessId();
// False only when no process of that id runs now.
bool ProcessIsRunning(unsigned long processId);

// A file another copy of the game kept beside the settings file (a pending
// file), read only when it is what it says it is: never through a link, and
// only a regular file that belongs to the settings file's owner or to the
// user running the game. Anyone who may make files in the folder can plant a
// name there, so anything else is left alone and Refusal says why.
struct TKeptFile {
    TFileBytes File;          // Missing, Read (the bytes), or Failed (unreadable)
    std::string Refusal;      // why it was left alone; "" when it was not
    std::uint64_t Volume = 0; // which file it is, whatever its name: two names
    std::uint64_t Index = 0;  // of one file are merged once
};
TKeptFile ReadKeptFile(const std::filesystem::path& kept,
                       const std::filesystem::path& settingsFile);

// When the file at `p` itself (never through a link) was last changed, in a
// count that grows with time; 0 when it is not there. Orders pending files.
std::int64_t ChangeTime(const std::filesystem::path& p);

// An exclusive lock between copies of the game over one settings file, on a
// lock file beside it. The lock file is opened without following a link and
// used only when it is a regular file with one name; it is written (the
// holder's process id) only by the user who owns it, made readable by
// everyone whatever the umask (a read-only open is enough to lock it, so
// every copy locks the same file), and given to the settings file's owner
// only by an administrator's copy that has just made it. With no lock file
// and a folder that takes none, the settings file itself is locked. Waits at
// most `wait` while another copy holds it. Released when destroyed.
enum class TLockState {
    Held,       // this copy holds it
    Busy,       // another copy held it all the wait long
    Refused,    // the lock file is no file to lock (Refusal says why): no save may write
    Unavailable // the system offers no lock here: nobody else can hold one either
};

class TSettingsLock {
  public:
    TSettingsLock(const std::filesystem::path& lockFile, const std::filesystem::path& settingsFile,
                  std::chrono::milliseconds wait);
    ~TSettingsLock();
    TSettingsLock(const TSettingsLock&) = delete;
    TSettingsLock& operator=(const TSettingsLock&) = delete;
    TLockState State() const { return state_; }
    bool Held() const { return state_ == TLockState::Held; }
    // The process that held the lock when the wait ended (0 when unknown).
    unsigned long HolderId() const { return holder_; }
    // Why the lock file was refused, in words ("it is a link").
    const std::string& Refusal() const { return refusal_; }
    // Notes in the lock file that this copy, finding the lock busy, kept its
    // text in the pending file of `processId`: the next holder finds that
    // file even in a folder it may not list. False when this copy may not
    // write the lock file.
    bool RecordPending(unsigned long processId);

  private:
    TLockState state_ = TLockState::Unavailable;
    unsigned long holder_ = 0;
    std::string refusal_;
    bool writable_ = false; // this copy may write the lock file
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// The lock file's layout: the holder's process id padded with blanks to a
// fixed width (so a holder never cuts the file), then one line for each
// pending file a copy that found the lock busy recorded, read up to a limit.
constexpr unsigned LockHolderWidth = 11;
constexpr unsigned MostLockRecords = 64 * 1024;

// The process ids in the records part of a lock file, each once; a line that
// is no process id (or one still being written) is passed over.
std::vector<unsigned long> ParseLockRecords(std::string_view records);

// The process ids whose pending files copies recorded in the lock file (see
// TSettingsLock::RecordPending); none when the lock file is refused.
std::vector<unsigned long> RecordedPending(const std::filesystem::path& lockFile);

// A folder of files the game makes beside the settings file (the replays),
// used only when it is what it says it is: the name itself, never through a
// link, a real folder owned by the user running the game or by the settings
// file's owner. Everything in it is then reached from the folder held open
// (openat and its kin; on Windows a handle held without letting the folder be
// renamed, each file opened as itself), so a link planted for the folder or
// for a file in it leads nowhere.
struct TFolderFile {
    std::string Name;
    std::uint64_t Volume = 0; // which file it is, whatever its name
    std::uint64_t Index = 0;
    std::uint64_t Size = 0;
    std::int64_t Changed = 0; // when its content or owner last changed
    friend bool operator==(const TFolderFile&, const TFolderFile&) = default;
};

enum class TMadeFile { Made, Taken, Failed };

class TKeptFolder {
  public:
    // Opens `folder`, making it first when it is not there (an
    // administrator's copy gives a folder it makes to the settings file's
    // owner). Refusal() says why it cannot be used.
    TKeptFolder(const std::filesystem::path& folder, const std::filesystem::path& settingsFile);
    ~TKeptFolder();
    TKeptFolder(const TKeptFolder&) = delete;
    TKeptFolder& operator=(const TKeptFolder&) = delete;
    bool Usable() const { return refusal_.empty(); }
    const std::string& Refusal() const { return refusal_; }

    // The names in the folder; false (and why) when it cannot be read.
    bool Names(std::vector<std::string>& names, std::string& error) const;
    // The file at `name` when the game may take it as one of its own: a
    // regular file with one name, owned by the user running the game or by
    // the settings file's owner. Looked at, never opened.
    bool Look(const std::string& name, TFolderFile& file) const;
    // The first `head` and last `tail` bytes of `file`, only while the name
    // still holds that very file.
    bool ReadHeadAndTail(const TFolderFile& file, std::size_t head, std::size_t tail,
                         std::string& headBytes, std::string& tailBytes) const;
    // All of `file`'s bytes (its size was checked when looked at).
    bool ReadWhole(const TFolderFile& file, std::string& bytes) const;
    // Makes `name` new with `bytes`, flushed; a name already there (even a
    // link) is Taken and left alone. A file cut short by a crash is only a
    // damaged file. Given to the settings file's owner when an
    // administrator's copy makes it in that owner's folder.
    TMadeFile Make(const std::string& name, const std::string& bytes, std::string& error) const;
    // Removes `file`, only while its name still holds that very file.
    bool Remove(const TFolderFile& file) const;

  private:
    std::string refusal_;
#ifdef _WIN32
    std::filesystem::path path_;
    void* handle_ = nullptr;
    std::vector<unsigned char> settingsOwner_;
#else
    int fd_ = -1;
    bool settingsKnown_ = false;
    unsigned settingsUid_ = 0, settingsGid_ = 0;
    unsigned folderUid_ = 0;
#endif
};

// How a path is shown in a message: UTF-8 on every system.
std::string ShownPath(const std::filesystem::path& p);

// The system's words for an error the standard library reported.
std::string ErrorCodeText(const std::error_code& ec);

} // namespace mirelvon
