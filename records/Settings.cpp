// The settings file on disk: which file, reading it whole, and replacing it
// whole. A save writes the complete new file beside the old one, flushes it
// to the disk and renames it over the old one, so a crash or a full disk at
// any moment leaves either the old file or the new one, never half of each.
#include "records/Settings.h"

#include "records/SettingsText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mirelvon {

namespace fs = std::filesystem;

namespace {

enum class TReadState { Missing, Read, Failed };

struct TFileBytes {
    TReadState State = TReadState::Missing;
    std::string Bytes;
    std::string Error; // why it could not be read
};

std::string ErrnoText(int err) {
    return std::generic_category().message(err);
}

TFileBytes ReadWholeFile(const fs::path& file) {
    TFileBytes out;
    errno = 0;
#ifdef _WIN32
    std::FILE* f = _wfopen(file.c_str(), L"rb");
#else
    std::FILE* f = std::fopen(file.c_str(), "rb");
#endif
    if (!f) {
        const int err = errno;
        // No file, or a folder on the way that is no folder: nothing to read.
        if (err == ENOENT || err == ENOTDIR) return out;
        out.State = TReadState::Failed;
        out.Error = ErrnoText(err);
        return out;
    }
    // Straight into the string, a block at a time: files of several
    // megabytes are read whole.
    constexpr std::size_t block = 65536;
    std::size_t used = 0, n = 0;
    do {
        out.Bytes.resize(used + block);
        n = std::fread(out.Bytes.data() + used, 1, block, f);
        used += n;
    } while (n == block);
    out.Bytes.resize(used);
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    if (failed) {
        out.State = TReadState::Failed;
        out.Bytes.clear();
        out.Error = err != 0 ? ErrnoText(err) : "read error";
        return out;
    }
    out.State = TReadState::Read;
    return out;
}

std::string Shown(const fs::path& p) {
    return p.string();
}

[[noreturn]] void FailWrite(const fs::path& file, const std::string& why) {
    throw ESettingsWriteError("The settings file " + Shown(file) + " could not be written: " + why +
                              ".");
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

#ifdef _WIN32

std::string LastErrorText() {
    return "system error " + std::to_string(static_cast<unsigned long>(GetLastError()));
}

void ReplaceFile(const fs::path& target, const std::string& bytes) {
    static unsigned counter = 0;
    fs::path tmp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        tmp = target;
        tmp += L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++) +
               L".tmp";
        h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            FailWrite(target, LastErrorText());
    }
    if (h == INVALID_HANDLE_VALUE) FailWrite(target, "no free temporary name");
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        DWORD wrote = 0;
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        ok = WriteFile(h, bytes.data() + done, chunk, &wrote, nullptr) != 0;
        done += wrote;
    }
    if (ok) ok = FlushFileBuffers(h) != 0;
    const std::string why = ok ? std::string() : LastErrorText();
    CloseHandle(h);
    if (ok && !MoveFileExW(tmp.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const std::string moveWhy = LastErrorText();
        DeleteFileW(tmp.c_str());
        FailWrite(target, moveWhy);
    }
    if (!ok) {
        DeleteFileW(tmp.c_str());
        FailWrite(target, why);
    }
}

#else

void ReplaceFile(const fs::path& target, const std::string& bytes) {
    static unsigned counter = 0;
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");

    // The new file keeps the old one's permissions; a first file gets the
    // usual ones for the user's umask.
    std::optional<mode_t> keepMode;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) keepMode = old.st_mode & 07777;

    fs::path tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = target;
        std::string suffix = ".";
        suffix.append(std::to_string(::getpid())).append("-").append(std::to_string(counter++));
        tmp += suffix.append(".tmp");
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) FailWrite(target, ErrnoText(errno));
    }
    if (fd < 0) FailWrite(target, "no free temporary name");

    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        FailWrite(target, ErrnoText(err));
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (keepMode) (void)::fchmod(fd, *keepMode);
    if (::fsync(fd) != 0) fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        FailWrite(target, ErrnoText(err));
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        FailWrite(target, ErrnoText(err));
    }
    // Make the rename itself durable; the file is complete either way.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
}

#endif

// Edits the file that is there (or writes a new one when `current` says it
// is missing). A file that is there but cannot be read is not overwritten:
// that would lose whatever it holds.
void SaveOver(const fs::path& file, const TFileBytes& current) {
    if (current.State == TReadState::Failed) {
        std::string why = "it could not be read (";
        FailWrite(file, why.append(current.Error).append("), so it was left as it was"));
    }
    ReplaceFile(Resolved(file), WriteSettingsText(current.Bytes));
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

std::string LoadSettings(const TSettingsPlace& place) {
    // A file beside the program always wins; the user's folder is read only
    // when there is none.
    fs::path file = place.ExeDir / SettingsFileName;
    TFileBytes got = ReadWholeFile(file);
    if (got.State == TReadState::Missing && !place.UserDir.empty()) {
        file = place.UserDir / SettingsFileName;
        got = ReadWholeFile(file);
    }
    if (got.State == TReadState::Failed) {
        ReadSettingsText("");
        return "The settings file " + Shown(file) + " could not be read (" + got.Error +
               "). The game goes on with the default settings.";
    }
    ReadSettingsText(got.Bytes); // empty when there is no file: all defaults
    return {};
}

void SaveSettings(const TSettingsPlace& place) {
    const fs::path exeFile = place.ExeDir / SettingsFileName;
    const TFileBytes exe = ReadWholeFile(exeFile);
    if (exe.State != TReadState::Missing) return SaveOver(exeFile, exe);
    if (place.UserDir.empty()) return SaveOver(exeFile, exe);

    const fs::path userFile = place.UserDir / SettingsFileName;
    const TFileBytes user = ReadWholeFile(userFile);
    if (user.State != TReadState::Missing) return SaveOver(userFile, user);

    try {
        SaveOver(exeFile, exe);
    } catch (const ESettingsWriteError& beside) {
        // The program's folder cannot be written (an installed game): keep
        // the file in the user's configuration folder instead.
        std::error_code ec;
        fs::create_directories(place.UserDir, ec);
        if (ec)
            FailWrite(userFile,
                      "its folder could not be made (" + ec.message() + "); " + beside.what());
        SaveOver(userFile, user);
    }
}

} // namespace mirelvon
