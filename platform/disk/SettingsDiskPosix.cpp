// The settings file on a POSIX system: open, fstat, read, write, rename,
// fsync, flock and errno's words.
#ifndef _WIN32

#include "platform/disk/SettingsDisk.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <optional>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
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
// to the folder's owner.
TFileOwner OwnerFor(const fs::path& target, const fs::path& like) {
    TFileOwner owner;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 || (!like.empty() && ::stat(like.c_str(), &st) == 0)) {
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

} // namespace

TFileBytes ReadWholeFile(const fs::path& file) {
    TFileBytes out;
    // Without O_NONBLOCK opening a pipe would wait for a writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // No file, or a folder on the way that is no folder: nothing to read.
        if (err == ENOENT || err == ENOTDIR) return out;
        out.State = TReadState::Failed;
        out.Error = ErrnoText(err);
        return out;
    }
    struct stat st {};
    out.State = TReadState::Failed;
    if (::fstat(fd, &st) != 0) {
        out.Error = ErrnoText(errno);
    } else if (S_ISDIR(st.st_mode)) {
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
    ::close(fd);
    if (out.State != TReadState::Read) out.Bytes = std::string();
    return out;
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
    const bool exists = ::stat(target.c_str(), &old) == 0;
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

} // namespace

TSettingsLock::TSettingsLock(const fs::path& lockFile, const fs::path& settingsFile,
                             std::chrono::milliseconds wait) {
    // A lock file another user made (or root) may be open to reading only:
    // a lock is had all the same.
    bool ownFile = true, writable = true;
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        writable = false;
        fd_ = ::open(lockFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd_ < 0) {
        ownFile = false;
        fd_ = ::open(settingsFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd_ < 0) return;
    if (ownFile && ::geteuid() == 0) {
        // Root's run leaves the lock file to whoever owns the settings file.
        TFileOwner owner = OwnerFor(settingsFile, {});
        owner.Mode.reset();
        TakeOwner(fd_, owner);
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            state_ = TLockState::Held;
            if (ownFile && writable) {
                const std::string id = std::to_string(CurrentProcessId()) + "\n";
                // Only a name for messages: a lock file that keeps a longer
                // tail still locks.
                if (WriteAllAt(fd_, id.data(), id.size(), 0)) {
                    [[maybe_unused]] const int cut =
                        ::ftruncate(fd_, static_cast<off_t>(id.size()));
                }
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

std::string ShownPath(const fs::path& p) {
    return p.string();
}

std::string ErrorCodeText(const std::error_code& ec) {
    return ec.message();
}

} // namespace mirelvon

#endif
