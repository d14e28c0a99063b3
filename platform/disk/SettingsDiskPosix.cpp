// The settings file on a POSIX system: open, fstat, read, write, rename,
// fsync, flock and errno's words.
#ifndef _WIN32

#include "platform/disk/SettingsDisk.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace mirelvon {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int err) {
    return std::generic_category().message(err);
}

// Writes all of `bytes` at the file's current offset.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes all of `bytes` at `offset`, leaving the file's offset alone.
bool WriteAllAt(int fd, const char* bytes, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The folder takes no new file (or no rename over the file), but the file
// itself may still be writable.
bool FolderRefused(int err) {
    return err == EACCES || err == EPERM;
}

// Room for `size` bytes in the file before any byte of it changes: a full
// disk then fails here, with the old bytes as they were. Where the system
// cannot reserve room, the part beyond the old end is written (and flushed)
// first instead. On failure the file is cut back to its old length.
std::string Reserve(int fd, off_t oldSize, const std::string& bytes) {
    const off_t newSize = static_cast<off_t>(bytes.size());
    if (newSize == 0) return {};
    int err = ::posix_fallocate(fd, 0, newSize);
    if (err == EOPNOTSUPP || err == EINVAL || err == ENOSYS) {
        err = 0;
        if (newSize > oldSize &&
            (!WriteAllAt(fd, bytes.data() + oldSize,
                         bytes.size() - static_cast<std::size_t>(oldSize), oldSize) ||
             ::fdatasync(fd) != 0))
            err = errno;
    }
    if (err == 0) return {};
    struct stat st {};
    // Cut back to the old length; what the failed write reported stands
    // either way.
    if (::fstat(fd, &st) == 0 && st.st_size != oldSize && ::ftruncate(fd, oldSize) != 0)
        return ErrnoText(err);
    return ErrnoText(err);
}

// The whole new content over the old, then cut to its length: a shorter file
// never keeps a tail of the old one. The room is reserved first.
std::string WriteInPlace(const fs::path& target, const std::string& bytes) {
    const int fd =
        ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) return ErrnoText(errno);
    struct stat st {};
    std::string why;
    if (::fstat(fd, &st) != 0)
        why = ErrnoText(errno);
    else if (!S_ISREG(st.st_mode))
        why = "it is not a regular file";
    else if (why = Reserve(fd, st.st_size, bytes); !why.empty())
        why += "; the file was left as it was";
    else if (!WriteAllAt(fd, bytes.data(), bytes.size(), 0) ||
             ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0)
        why = ErrnoText(errno);
    if (::close(fd) != 0 && why.empty()) why = ErrnoText(errno);
    return why;
}

// The owner, group and mode a new file is to have.
struct TFileOwner {
    bool Known = false;
    uid_t User = 0;
    gid_t Group = 0;
    std::optional<mode_t> Mode;
};

// What a new `target` takes over: the old file's owner, group and mode, or a
// model file's; an administrator's first file in someone else's folder goes
// to the folder's owner. A link in the target's place (a name someone
// planted) lends nothing: it is replaced, never followed.
TFileOwner OwnerFor(const fs::path& target, const fs::path& like) {
    TFileOwner owner;
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 || (!like.empty() && ::stat(like.c_str(), &st) == 0)) {
        owner = {true, st.st_uid, st.st_gid, st.st_mode & 07777};
        return owner;
    }
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (::geteuid() == 0 && ::stat(dir.c_str(), &st) == 0) owner = {true, st.st_uid, st.st_gid, {}};
    return owner;
}

// Gives a new file its owner and group (all of them as root; the group
// alone, where allowed, otherwise), then its mode, which a change of owner
// may have cut.
void TakeOwner(int fd, const TFileOwner& owner) {
    if (!owner.Known) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return;
    // Each step is a best effort: a file that keeps its new owner or group
    // is still the whole, saved file.
    int refused = 0;
    if (::geteuid() == 0) {
        if (st.st_uid != owner.User || st.st_gid != owner.Group)
            refused += ::fchown(fd, owner.User, owner.Group) != 0;
    } else if (st.st_gid != owner.Group) {
        refused += ::fchown(fd, static_cast<uid_t>(-1), owner.Group) != 0;
    }
    if (owner.Mode) refused += ::fchmod(fd, *owner.Mode) != 0;
    static_cast<void>(refused);
}

// Gives the new file `to` the extended attributes of `from`, its access
// control list among them (which also sets the group bits from its mask, as
// they were). False when one of them cannot be given (a list only the
// file's owner may set); a security label the system gives by itself is not
// insisted on.
bool CopyExtendedAttributes(const fs::path& from, int to) {
    ssize_t size = ::llistxattr(from.c_str(), nullptr, 0);
    if (size <= 0) return true; // none, or a file system without them
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::llistxattr(from.c_str(), names.data(), names.size());
    if (size < 0) return false; // changed meanwhile
    names.resize(static_cast<std::size_t>(size));
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        if (name.empty()) continue;
        std::string value;
        ssize_t n = ::lgetxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (n > 0) {
            value.resize(static_cast<std::size_t>(n));
            n = ::lgetxattr(from.c_str(), name.c_str(), value.data(), value.size());
        }
        const bool given = n >= 0 && ::fsetxattr(to, name.c_str(), value.data(),
                                                 static_cast<std::size_t>(n), 0) == 0;
        if (!given && name.rfind("security.", 0) != 0) return false;
    }
    return true;
}

} // namespace

namespace {

// Reads an open file whole when `st` says it is a regular file of at most
// MaxSettingsFileSize bytes.
void ReadOpenFile(int fd, const struct stat& st, TFileBytes& out) {
    out.State = TReadState::Failed;
    if (S_ISDIR(st.st_mode)) {
        out.Error = "it is a folder";
    } else if (!S_ISREG(st.st_mode)) {
        out.Error = "it is not a regular file";
    } else if (static_cast<std::uint64_t>(st.st_size) > MaxSettingsFileSize) {
        out.Error = "it is larger than 64 MiB";
    } else {
        // Read to the end, which may come later than the size said when the
        // file grows meanwhile, but never beyond the limit.
        out.Bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
        std::size_t used = 0;
        for (;;) {
            if (used == out.Bytes.size()) {
                if (used > MaxSettingsFileSize) break;
                out.Bytes.resize(std::min<std::size_t>(used * 2, MaxSettingsFileSize + 1));
            }
            const ssize_t n = ::read(fd, out.Bytes.data() + used, out.Bytes.size() - used);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                out.Error = ErrnoText(errno);
                break;
            }
            if (n == 0) {
                out.State = TReadState::Read;
                break;
            }
            used += static_cast<std::size_t>(n);
        }
        if (out.State == TReadState::Read)
            out.Bytes.resize(used);
        else if (out.Error.empty())
            out.Error = "it is larger than 64 MiB";
    }
    if (out.State != TReadState::Read) out.Bytes = std::string();
}

} // namespace

TFileBytes ReadWholeFile(const fs::path& file) {
    TFileBytes out;
    // Without O_NONBLOCK opening a pipe would wait for a writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        // No file, or a folder on the way that is no folder: nothing to read.
        if (err == ENOENT || err == ENOTDIR) return out;
        out.State = TReadState::Failed;
        out.Error = ErrnoText(err);
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        out.State = TReadState::Failed;
        out.Error = ErrnoText(errno);
    } else {
        ReadOpenFile(fd, st, out);
    }
    ::close(fd);
    return out;
}

TKeptFile ReadKeptFile(const fs::path& kept, const fs::path& settingsFile) {
    TKeptFile out;
    const int fd = ::open(kept.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) return out;
        if (err == ELOOP)
            out.Refusal = "it is a link";
        else
            out.File = {TReadState::Failed, {}, ErrnoText(err)};
        return out;
    }
    struct stat st {
    }, owner{};
    if (::fstat(fd, &st) != 0) {
        out.File = {TReadState::Failed, {}, ErrnoText(errno)};
    } else if (!S_ISREG(st.st_mode)) {
        out.Refusal = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
    } else if (st.st_uid != ::geteuid() &&
               (::stat(settingsFile.c_str(), &owner) != 0 || st.st_uid != owner.st_uid)) {
        out.Refusal = "it belongs to another user";
    } else {
        out.Volume = static_cast<std::uint64_t>(st.st_dev);
        out.Index = static_cast<std::uint64_t>(st.st_ino);
        ReadOpenFile(fd, st, out.File);
    }
    ::close(fd);
    return out;
}

std::int64_t ChangeTime(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return 0;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool IsReadOnlyFile(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // The permission bits say what the player meant, even to root, whom
    // access() lets write anything. A file of another owner is no read-only
    // file: it may still be replaced where the folder allows.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool CanMakeFile(const fs::path& probe) {
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

std::string TemporarySuffix(unsigned long processId, unsigned long n) {
    return std::to_string(processId) + "-" + std::to_string(n) + ".tmp";
}

unsigned long CurrentProcessId() {
    return static_cast<unsigned long>(::getpid());
}

bool ProcessIsRunning(unsigned long processId) {
    if (processId == 0 || processId > static_cast<unsigned long>(INT32_MAX)) return false;
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno != ESRCH;
}

std::string WriteWholeFile(const fs::path& target, const std::string& bytes, const fs::path& like) {
    static unsigned long counter = 0;
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");

    struct stat old {};
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    const TFileOwner owner = OwnerFor(target, like);

    fs::path tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = target;
        tmp += "." + TemporarySuffix(CurrentProcessId(), counter++);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            const int err = errno;
            if (exists && FolderRefused(err)) return WriteInPlace(target, bytes);
            return ErrnoText(err);
        }
    }
    if (fd < 0) return "no free temporary name";

    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return ErrnoText(err);
    };
    if (!WriteAll(fd, bytes)) return fail(errno);
    TakeOwner(fd, owner);
    if (exists && S_ISREG(old.st_mode) && !CopyExtendedAttributes(target, fd)) {
        // An access list or attribute the new file cannot take: the file
        // is written in place, so it keeps them all.
        ::close(fd);
        ::unlink(tmp.c_str());
        return WriteInPlace(target, bytes);
    }
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return ErrnoText(err);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        // A folder where only the owner of a file may replace it.
        if (exists && FolderRefused(err)) return WriteInPlace(target, bytes);
        return ErrnoText(err);
    }
    // Make the rename itself durable; the file is complete either way.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

namespace {

constexpr off_t HolderWidth = LockHolderWidth;
constexpr off_t MostRecords = MostLockRecords;

// The process id a holder wrote into the lock file, or 0. At most nine
// digits are read (process ids are far smaller), so the number fits even a
// 32-bit unsigned long.
unsigned long ReadHolder(int fd) {
    char text[24] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    unsigned long id = 0;
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9' && id < 100000000ul; ++i)
        id = id * 10 + static_cast<unsigned long>(text[i] - '0');
    return id;
}

std::vector<unsigned long> ReadRecords(int fd) {
    std::string text(MostLockRecords, '\0');
    ssize_t n;
    do
        n = ::pread(fd, text.data(), text.size(), LockHolderWidth);
    while (n < 0 && errno == EINTR);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return ParseLockRecords(text);
}

// Why an open lock file is no file to lock, or "" when it is one.
std::string LockFileRefusal(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (st.st_nlink != 1) return "it has more than one name (a hard link)";
    return {};
}

std::string OpenRefusal(int err) {
    if (err == ELOOP) return "it is a link";
    if (err == EISDIR) return "it is a folder";
    return "it could not be opened (" + ErrnoText(err) + ")";
}

} // namespace

TSettingsLock::TSettingsLock(const fs::path& lockFile, const fs::path& settingsFile,
                             std::chrono::milliseconds wait) {
    // Never through a link, never a terminal, never waiting on a pipe.
    constexpr int Safe = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    bool created = false, ownFile = true;
    for (int attempt = 0; attempt < 3 && fd_ < 0 && refusal_.empty(); ++attempt) {
        fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL | Safe, 0644);
        if (fd_ >= 0) {
            created = true;
            break;
        }
        // The lock file is there, or the folder takes no new file: open
        // what is there, to write when the folder and the file allow.
        const bool there = errno == EEXIST;
        fd_ = ::open(lockFile.c_str(), O_RDWR | Safe);
        if (fd_ < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
            fd_ = ::open(lockFile.c_str(), O_RDONLY | Safe);
        if (fd_ >= 0) break;
        const int err = errno;
        if (err == ENOENT && there) continue; // removed meanwhile: make it again
        if (err == ENOENT) {
            // No lock file, and a folder that takes none: only the settings
            // file itself can be locked (a writable file in a folder that is
            // not), and every copy there finds the same one.
            ownFile = false;
            fd_ = ::open(settingsFile.c_str(), O_RDONLY | Safe);
            if (fd_ < 0) return; // nothing there to save into either
            break;
        }
        refusal_ = OpenRefusal(err);
    }
    if (fd_ < 0) {
        if (refusal_.empty()) refusal_ = "it could not be made";
        state_ = TLockState::Refused;
        return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        refusal_ = "it could not be looked at (" + ErrnoText(errno) + ")";
    else if (ownFile)
        refusal_ = LockFileRefusal(st);
    if (!refusal_.empty()) {
        ::close(fd_);
        fd_ = -1;
        state_ = TLockState::Refused;
        return;
    }
    if (ownFile && st.st_uid == ::geteuid()) {
        const int flags = ::fcntl(fd_, F_GETFL);
        writable_ = flags >= 0 && (flags & O_ACCMODE) == O_RDWR;
        // Readable by every player whatever the umask: it holds a process id
        // only, and a copy that cannot open it could not lock what the
        // others lock.
        const mode_t mode = (st.st_mode & 07777) | 0444;
        if (writable_ && (created || mode != (st.st_mode & 07777))) [[maybe_unused]]
            const int widened = ::fchmod(fd_, created ? 0644 : mode);
        if (created && ::geteuid() == 0) {
            // Root's run leaves the lock file it made to whoever owns the
            // settings file.
            TFileOwner owner = OwnerFor(settingsFile, {});
            owner.Mode.reset();
            TakeOwner(fd_, owner);
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            state_ = TLockState::Held;
            if (writable_) {
                // Only a name for messages; the records after it stay.
                char id[HolderWidth + 1];
                std::snprintf(id, sizeof id, "%-10lu\n", CurrentProcessId());
                [[maybe_unused]] const bool named = WriteAllAt(fd_, id, HolderWidth, 0);
            }
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return; // a system without locks
        if (std::chrono::steady_clock::now() >= deadline) {
            state_ = TLockState::Busy;
            if (ownFile) holder_ = ReadHolder(fd_);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TSettingsLock::~TSettingsLock() {
    // Closing the file releases the lock.
    if (fd_ >= 0) ::close(fd_);
}

bool TSettingsLock::RecordPending(unsigned long processId) {
    struct stat st {};
    if (!writable_ || ::fstat(fd_, &st) != 0 || st.st_size > HolderWidth + MostRecords)
        return false;
    // A holder that wrote a shorter id (an older copy of the game) leaves the
    // records' place short: blanks fill it, which the holder's id may cross.
    if (st.st_size < HolderWidth) {
        const std::string blanks(static_cast<std::size_t>(HolderWidth - st.st_size), ' ');
        if (!WriteAllAt(fd_, blanks.data(), blanks.size(), st.st_size)) return false;
    }
    // Appended in one write, so records of copies writing at once never mix.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_APPEND) != 0) return false;
    const std::string line = std::to_string(processId) + "\n";
    return WriteAll(fd_, line);
}

std::vector<unsigned long> RecordedPending(const fs::path& lockFile) {
    const int fd =
        ::open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    struct stat st {};
    std::vector<unsigned long> ids;
    if (::fstat(fd, &st) == 0 && LockFileRefusal(st).empty()) ids = ReadRecords(fd);
    ::close(fd);
    return ids;
}

namespace {

TFolderFile FolderFileOf(const std::string& name, const struct stat& st) {
    TFolderFile f;
    f.Name = name;
    f.Volume = static_cast<std::uint64_t>(st.st_dev);
    f.Index = static_cast<std::uint64_t>(st.st_ino);
    f.Size = static_cast<std::uint64_t>(st.st_size);
    f.Changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return f;
}

// Reads all `size` bytes at `offset`; false when the file ends before.
bool ReadAllAt(int fd, char* bytes, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Opens `file` in the folder as itself, and only while it is still that file.
int OpenSame(int folder, const TFolderFile& file) {
    const int fd = ::openat(folder, file.Name.c_str(),
                            O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(FolderFileOf(file.Name, st) == file)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TKeptFolder::TKeptFolder(const fs::path& folder, const fs::path& settingsFile) {
    struct stat settings {};
    if (::stat(settingsFile.c_str(), &settings) == 0) {
        settingsKnown_ = true;
        settingsUid_ = settings.st_uid;
        settingsGid_ = settings.st_gid;
    }
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    fd_ = ::open(folder.c_str(), flags);
    if (fd_ < 0 && errno == ENOENT) {
        std::error_code ec;
        fs::create_directories(folder.parent_path(), ec);
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            refusal_ = "its folder could not be made (" + ErrnoText(errno) + ")";
            return;
        }
        fd_ = ::open(folder.c_str(), flags);
        // Made by an administrator in the player's folder: the player's.
        struct stat st {};
        if (fd_ >= 0 && ::geteuid() == 0 && settingsKnown_ && settingsUid_ != 0 &&
            ::fstat(fd_, &st) == 0 && st.st_uid == 0 &&
            ::fchown(fd_, settingsUid_, settingsGid_) != 0) {
            refusal_ = "its folder could not be given to the settings file's owner (" +
                       ErrnoText(errno) + ")";
            return;
        }
    }
    if (fd_ < 0) {
        int err = errno;
        // A link to a folder is refused as no folder: say which it is.
        struct stat link {};
        if (err == ENOTDIR && ::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            err = ELOOP;
        refusal_ = err == ELOOP     ? "its folder is a link"
                   : err == ENOTDIR ? "its folder is no folder"
                                    : "its folder could not be opened (" + ErrnoText(err) + ")";
        return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        refusal_ = "its folder could not be looked at (" + ErrnoText(errno) + ")";
    } else if (!S_ISDIR(st.st_mode)) {
        refusal_ = "its folder is no folder";
    } else if (st.st_uid != ::geteuid() && (!settingsKnown_ || st.st_uid != settingsUid_)) {
        refusal_ = "its folder belongs to another user";
    }
    folderUid_ = st.st_uid;
    if (!refusal_.empty()) {
        ::close(fd_);
        fd_ = -1;
    }
}

TKeptFolder::~TKeptFolder() {
    if (fd_ >= 0) ::close(fd_);
}

bool TKeptFolder::Names(std::vector<std::string>& names, std::string& error) const {
    names.clear();
    if (fd_ < 0) {
        error = refusal_;
        return false;
    }
    // The listing takes its own descriptor of the same folder.
    const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        error = ErrnoText(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    errno = 0;
    while (const struct dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
        errno = 0;
    }
    const int err = errno;
    ::closedir(dir);
    if (err != 0) {
        error = ErrnoText(err);
        return false;
    }
    return true;
}

bool TKeptFolder::Look(const std::string& name, TFolderFile& file) const {
    struct stat st {};
    if (fd_ < 0 || ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
    if (st.st_uid != ::geteuid() && (!settingsKnown_ || st.st_uid != settingsUid_)) return false;
    file = FolderFileOf(name, st);
    return true;
}

bool TKeptFolder::ReadHeadAndTail(const TFolderFile& file, std::size_t head, std::size_t tail,
                                  std::string& headBytes, std::string& tailBytes) const {
    const int fd = OpenSame(fd_, file);
    if (fd < 0) return false;
    head = static_cast<std::size_t>(std::min<std::uint64_t>(head, file.Size));
    tail = static_cast<std::size_t>(std::min<std::uint64_t>(tail, file.Size));
    headBytes.assign(head, '\0');
    tailBytes.assign(tail, '\0');
    const bool ok = ReadAllAt(fd, headBytes.data(), head, 0) &&
                    ReadAllAt(fd, tailBytes.data(), tail, static_cast<off_t>(file.Size - tail));
    ::close(fd);
    return ok;
}

bool TKeptFolder::ReadWhole(const TFolderFile& file, std::string& bytes) const {
    const int fd = OpenSame(fd_, file);
    if (fd < 0) return false;
    bytes.assign(static_cast<std::size_t>(file.Size), '\0');
    const bool ok = ReadAllAt(fd, bytes.data(), bytes.size(), 0);
    ::close(fd);
    return ok;
}

TMadeFile TKeptFolder::Make(const std::string& name, const std::string& bytes,
                            std::string& error) const {
    if (fd_ < 0) {
        error = refusal_;
        return TMadeFile::Failed;
    }
    const int fd = ::openat(fd_, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return TMadeFile::Taken;
        error = ErrnoText(errno);
        return TMadeFile::Failed;
    }
    // An administrator's replay in the player's folder is the player's, as
    // the settings file is.
    const bool give =
        ::geteuid() == 0 && settingsKnown_ && settingsUid_ != 0 && folderUid_ == settingsUid_;
    bool ok = WriteAll(fd, bytes);
    if (!ok) error = ErrnoText(errno);
    if (ok && give && ::fchown(fd, settingsUid_, settingsGid_) != 0) {
        ok = false;
        error = "it could not be given to the settings file's owner (" + ErrnoText(errno) + ")";
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = ErrnoText(errno);
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok) {
        // Only the file made here is taken away again.
        if (known) Remove(FolderFileOf(name, st));
        return TMadeFile::Failed;
    }
    ::fsync(fd_);
    return TMadeFile::Made;
}

bool TKeptFolder::Remove(const TFolderFile& file) const {
    struct stat st {};
    if (fd_ < 0 || ::fstatat(fd_, file.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_dev) != file.Volume ||
        static_cast<std::uint64_t>(st.st_ino) != file.Index)
        return false;
    return ::unlinkat(fd_, file.Name.c_str(), 0) == 0;
}

std::string ShownPath(const fs::path& p) {
    return p.string();
}

std::string ErrorCodeText(const std::error_code& ec) {
    return ec.message();
}

} // namespace mirelvon

#endif
