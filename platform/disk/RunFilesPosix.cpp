// A folder of runs and a run's file on a POSIX system: readdir, and open
// with O_NONBLOCK (a pipe is never waited on) and O_NOFOLLOW where a link
// is not to be followed, then fstat before a byte is read.
#ifndef _WIN32

#include "platform/disk/RunFiles.h"
#include "platform/disk/SettingsDisk.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirelvon {

namespace {

std::string ErrnoWords(int err) {
    return ErrorCodeText(std::error_code(err, std::generic_category()));
}

} // namespace

bool ListRunFolder(const std::filesystem::path& folder, std::vector<std::string>& names,
                   std::string& error) {
    names.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        error = ErrnoWords(errno);
        return false;
    }
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // zeroed before each call, again at the loop's end because the body may have changed it.
    errno = 0;
    while (const struct dirent* e = ::readdir(dir)) {
        if (EndsInMrv(e->d_name)) names.emplace_back(e->d_name);
        errno = 0;
    }
    // Taken before closedir, which may set errno itself.
    const int err = errno;
    ::closedir(dir);
    if (err != 0) {
        error = ErrnoWords(err);
        return false;
    }
    // readdir promises no order. std::string compares bytes as unsigned, so "B.mrv" comes before
    // "a.mrv".
    std::sort(names.begin(), names.end());
    return true;
}

bool ReadRunFile(const std::filesystem::path& file, bool followLink,
                 std::vector<std::uint8_t>& bytes, std::string& why) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                                            (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        const int err = errno;
        // With followLink true, ELOOP means a chain of links too long or circular, so it gets the
        // system's words instead.
        if (err == ELOOP && !followLink)
            why = "a link inside the folder, not followed";
        else if (err == ENOENT)
            why = "there is no such file";
        else
            why = ErrnoWords(err);
        return false;
    }
    struct stat st {};
    bool read = false;
    // Asks the open descriptor, not the name, so what is checked here is what is read below, even
    // if the name is given to another file meanwhile.
    if (::fstat(fd, &st) != 0) {
        why = ErrnoWords(errno);
    } else if (S_ISDIR(st.st_mode)) {
        why = "it is a folder";
    } else if (S_ISFIFO(st.st_mode)) {
        why = "it is a pipe, not a file";
    } else if (!S_ISREG(st.st_mode)) {
        why = "it is not a regular file";
    } else if (static_cast<std::uint64_t>(st.st_size) > ReplayMaxBytes) {
        why = "too large for a replay (" + std::to_string(st.st_size) + " bytes, at most " +
              std::to_string(ReplayMaxBytes) + ")";
    } else {
        // Read to the end, never past a replay's bound even if it grows.
        bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
        // The buffer has one byte to spare: a file of 100 bytes fills 100 of 101, and the next
        // read returns 0 and ends the loop without growing it.
        std::size_t used = 0;
        for (;;) {
            if (used == bytes.size()) {
                // A full buffer this large holds ReplayMaxBytes + 1 bytes, proof that the file
                // outgrew the limit after fstat; read stays false.
                if (used > ReplayMaxBytes) break;
                bytes.resize(std::min<std::size_t>(used * 2, ReplayMaxBytes + 1));
            }
            const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
            // A signal came before any byte was read; the same read is tried again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = ErrnoWords(errno);
                break;
            }
            if (n == 0) {
                read = true;
                break;
            }
            used += static_cast<std::size_t>(n);
        }
        if (read)
            bytes.resize(used);
        else if (why.empty())
            why = "too large for a replay (it grew while read)";
    }
    ::close(fd);
    // No part of a file is handed on after a failure. When open itself fails, the early return
    // leaves bytes as the caller had it.
    if (!read) bytes.clear();
    return read;
}

} // namespace mirelvon

#endif
