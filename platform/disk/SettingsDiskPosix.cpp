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

// The folder takes no new file (or no rename over the file), but the file
// itself may still be writable.
bool FolderRefused(int err) {
    return err == EACCES || err == EPERM;
}

// The whole new content over the old, then cut to its length: a shorter file
// never keeps a tail of the old one.
std::string WriteInPlace(const fs::path& target, const std::string& bytes) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ErrnoText(errno);
    struct stat st {};
    std::string why;
    if (::fstat(fd, &st) != 0)
        why = ErrnoText(errno);
    else if (!S_ISREG(st.st_mode))
        why = "it is not a regular file";
    else if (!WriteAll(fd, bytes) || ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 ||
             ::fsync(fd) != 0)
        why = ErrnoText(errno);
    if (::close(fd) != 0 && why.empty()) why = ErrnoText(errno);
    return why;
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
    if (::stat(file.c_str(), &st) != 0) return false;
    // The permission bits say what the player meant even to root, whom
    // access() lets write anything.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0) return false;
    return errno == EACCES || errno == EPERM || errno == EROFS;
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

std::string WriteWholeFile(const fs::path& target, const std::string& bytes) {
    static unsigned long counter = 0;
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");

    // The new file keeps the old one's permissions; a first file gets the
    // usual ones for the user's umask.
    std::optional<mode_t> keepMode;
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) keepMode = old.st_mode & 07777;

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
    if (keepMode) (void)::fchmod(fd, *keepMode);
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

TSettingsLock::TSettingsLock(const fs::path& lockFile, const fs::path& settingsFile,
                             std::chrono::milliseconds wait) {
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd_ < 0) fd_ = ::open(settingsFile.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return; // a system without locks
        if (std::chrono::steady_clock::now() >= deadline) return;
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
