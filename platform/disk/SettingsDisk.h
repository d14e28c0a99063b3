// The settings file's few dealings with the system, written once for POSIX
// (SettingsDiskPosix.cpp) and once for Windows (SettingsDiskWindows.cpp):
// reading a file whole, writing it safely, a lock between copies of the
// game, and the system's own words for what went wrong.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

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

// True when the file is there and the player has marked it read-only (no
// write permission at all, or the read-only attribute), or the player may
// not write it.
bool IsReadOnlyFile(const std::filesystem::path& file);

// Puts `bytes` into `target`: a new file beside it, flushed to the disk and
// renamed over it, so that an interruption leaves the old file or the new
// one. When the folder takes no new file but the target can be written, the
// target is written in place instead (the whole new content, then cut to its
// length, then flushed). The new file is named `target` + "." +
// TemporarySuffix(CurrentProcessId(), n). Returns "" on success, else why
// not, in words.
std::string WriteWholeFile(const std::filesystem::path& target, const std::string& bytes);

// The name a save gives its temporary file after the settings file's name:
// "<process id>-<n>.tmp".
std::string TemporarySuffix(unsigned long processId, unsigned long n);
unsigned long CurrentProcessId();
// False only when no process of that id runs now.
bool ProcessIsRunning(unsigned long processId);

// An exclusive lock between copies of the game over one settings file, on a
// lock file beside it (made when missing), or, when that cannot be made (a
// folder the player cannot write), on the settings file itself. Waits at most
// `wait`; Held() says whether the lock was had. Released when destroyed.
class TSettingsLock {
  public:
    TSettingsLock(const std::filesystem::path& lockFile, const std::filesystem::path& settingsFile,
                  std::chrono::milliseconds wait);
    ~TSettingsLock();
    TSettingsLock(const TSettingsLock&) = delete;
    TSettingsLock& operator=(const TSettingsLock&) = delete;
    bool Held() const { return held_; }

  private:
    bool held_ = false;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// How a path is shown in a message: UTF-8 on every system.
std::string ShownPath(const std::filesystem::path& p);

// The system's words for an error the standard library reported.
std::string ErrorCodeText(const std::error_code& ec);

} // namespace mirelvon
