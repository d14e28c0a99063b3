// The settings file on Windows: wide paths end to end, CreateFileW,
// MoveFileExW, LockFileEx and FormatMessageW's words.
#ifdef _WIN32

#include "platform/disk/SettingsDisk.h"

#include <algorithm>
#include <thread>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace mirelvon {

namespace fs = std::filesystem;

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int wideLen = static_cast<int>(wide.size());
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLen, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(n, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLen, out.data(), n, nullptr, nullptr);
    return out;
}

// The system's own sentence for an error code, without its closing full
// stop and line break, as the messages go on after it.
std::string SystemErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                             text.back() == L'.'))
        text.pop_back();
    if (text.empty()) return "system error " + std::to_string(static_cast<unsigned long>(code));
    return Utf8(text);
}

std::string LastErrorText() {
    return SystemErrorText(GetLastError());
}

bool WriteAll(HANDLE h, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD wrote = 0;
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 20));
        if (!WriteFile(h, bytes.data() + done, chunk, &wrote, nullptr)) return false;
        done += wrote;
    }
    return true;
}

// The whole new content over the old, then cut to its length: a shorter file
// never keeps a tail of the old one. A longer file is first made long enough
// (which takes the room on the disk), so a full disk leaves the old bytes as
// they were.
std::string WriteInPlace(const fs::path& target, const std::string& bytes) {
    HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastErrorText();
    std::string why;
    LARGE_INTEGER oldSize{}, newSize{}, start{};
    newSize.QuadPart = static_cast<LONGLONG>(bytes.size());
    if (GetFileType(h) != FILE_TYPE_DISK) {
        why = "it is not a regular file";
    } else if (!GetFileSizeEx(h, &oldSize)) {
        why = LastErrorText();
    } else if (newSize.QuadPart > oldSize.QuadPart &&
               (!SetFilePointerEx(h, newSize, nullptr, FILE_BEGIN) || !SetEndOfFile(h))) {
        why = LastErrorText() + "; the file was left as it was";
        // Back to the old length, should the system have taken part of it.
        SetFilePointerEx(h, oldSize, nullptr, FILE_BEGIN);
        SetEndOfFile(h);
    } else if (!SetFilePointerEx(h, start, nullptr, FILE_BEGIN) || !WriteAll(h, bytes) ||
               !SetEndOfFile(h) || !FlushFileBuffers(h)) {
        why = LastErrorText();
    }
    CloseHandle(h);
    return why;
}

} // namespace

TFileBytes ReadWholeFile(const fs::path& file) {
    TFileBytes out;
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        // No file, or no folder on the way: nothing to read.
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return out;
        out.State = TReadState::Failed;
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            out.Error = "it is a folder";
        else
            out.Error = SystemErrorText(err);
        return out;
    }
    out.State = TReadState::Failed;
    LARGE_INTEGER size{};
    if (GetFileType(h) != FILE_TYPE_DISK) {
        out.Error = "it is not a regular file";
    } else if (!GetFileSizeEx(h, &size)) {
        out.Error = LastErrorText();
    } else if (static_cast<std::uint64_t>(size.QuadPart) > MaxSettingsFileSize) {
        out.Error = "it is larger than 64 MiB";
    } else {
        // Read to the end, which may come later than the size said when the
        // file grows meanwhile, but never beyond the limit.
        out.Bytes.resize(static_cast<std::size_t>(size.QuadPart) + 1);
        std::size_t used = 0;
        for (;;) {
            if (used == out.Bytes.size()) {
                if (used > MaxSettingsFileSize) break;
                out.Bytes.resize(std::min<std::size_t>(used * 2, MaxSettingsFileSize + 1));
            }
            DWORD got = 0;
            const DWORD want = static_cast<DWORD>(
                std::min<std::size_t>(out.Bytes.size() - used, std::size_t{1} << 20));
            if (!ReadFile(h, out.Bytes.data() + used, want, &got, nullptr)) {
                out.Error = LastErrorText();
                break;
            }
            if (got == 0) {
                out.State = TReadState::Read;
                break;
            }
            used += got;
        }
        if (out.State == TReadState::Read)
            out.Bytes.resize(used);
        else if (out.Error.empty())
            out.Error = "it is larger than 64 MiB";
    }
    CloseHandle(h);
    if (out.State != TReadState::Read) out.Bytes = std::string();
    return out;
}

bool IsReadOnlyFile(const fs::path& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
           !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CanMakeFile(const fs::path& probe) {
    HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

std::string TemporarySuffix(unsigned long processId, unsigned long n) {
    return std::to_string(processId) + "-" + std::to_string(n) + ".tmp";
}

unsigned long CurrentProcessId() {
    return static_cast<unsigned long>(GetCurrentProcessId());
}

bool ProcessIsRunning(unsigned long processId) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
    if (!h) return GetLastError() != ERROR_INVALID_PARAMETER; // no such process
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(h, &code) && code != STILL_ACTIVE;
    CloseHandle(h);
    return !ended;
}

// The owner and the rights of a new file come from its folder on Windows;
// `like` matters on POSIX systems only.
std::string WriteWholeFile(const fs::path& target, const std::string& bytes, const fs::path&) {
    static unsigned long counter = 0;
    const bool exists = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
    fs::path tmp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        tmp = target;
        tmp += L"." + fs::path(TemporarySuffix(CurrentProcessId(), counter++)).wstring();
        h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD err = GetLastError();
            if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) continue;
            // The folder takes no new file, but the file itself may be writable.
            if (exists && err == ERROR_ACCESS_DENIED) return WriteInPlace(target, bytes);
            return SystemErrorText(err);
        }
    }
    if (h == INVALID_HANDLE_VALUE) return "no free temporary name";

    const bool ok = WriteAll(h, bytes) && FlushFileBuffers(h);
    const std::string why = ok ? std::string() : LastErrorText();
    CloseHandle(h);
    if (!ok) {
        DeleteFileW(tmp.c_str());
        return why;
    }
    if (!MoveFileExW(tmp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD err = GetLastError();
        DeleteFileW(tmp.c_str());
        if (exists && err == ERROR_ACCESS_DENIED) return WriteInPlace(target, bytes);
        return SystemErrorText(err);
    }
    return {};
}

namespace {

// One byte far beyond the end: a lock on Windows keeps others from reading
// what it covers, and the settings file (and the holder's id at the start of
// the lock file) must stay readable.
OVERLAPPED LockedByte() {
    OVERLAPPED at{};
    at.OffsetHigh = 0x7FFFFFFF;
    return at;
}

// The process id a holder wrote into the lock file, or 0.
unsigned long ReadHolder(HANDLE h) {
    char text[24] = {};
    DWORD got = 0;
    OVERLAPPED at{};
    if (!ReadFile(h, text, sizeof text - 1, &got, &at)) return 0;
    unsigned long id = 0;
    for (DWORD i = 0; i < got && text[i] >= '0' && text[i] <= '9' && id < 100000000ul; ++i)
        id = id * 10 + static_cast<unsigned long>(text[i] - '0');
    return id;
}

} // namespace

TSettingsLock::TSettingsLock(const fs::path& lockFile, const fs::path& settingsFile,
                             std::chrono::milliseconds wait) {
    bool ownFile = true;
    HANDLE h = CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        ownFile = false;
        h = CreateFileW(settingsFile.c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (h == INVALID_HANDLE_VALUE) return;
    handle_ = h;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        OVERLAPPED at = LockedByte();
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            state_ = TLockState::Held;
            if (ownFile) {
                const std::string id = std::to_string(CurrentProcessId()) + "\r\n";
                DWORD wrote = 0;
                LARGE_INTEGER start{};
                if (SetFilePointerEx(h, start, nullptr, FILE_BEGIN) &&
                    WriteFile(h, id.data(), static_cast<DWORD>(id.size()), &wrote, nullptr))
                    SetEndOfFile(h);
            }
            return;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION) return; // a system without locks
        if (std::chrono::steady_clock::now() >= deadline) {
            state_ = TLockState::Busy;
            if (ownFile) holder_ = ReadHolder(h);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TSettingsLock::~TSettingsLock() {
    if (!handle_) return;
    if (state_ == TLockState::Held) {
        OVERLAPPED at = LockedByte();
        UnlockFileEx(handle_, 0, 1, 0, &at);
    }
    CloseHandle(handle_);
}

std::string ErrorCodeText(const std::error_code& ec) {
    // The library's own text of a system error is in the ANSI code page, or
    // no text at all.
    if (ec.category() == std::system_category())
        return SystemErrorText(static_cast<DWORD>(ec.value()));
    return ec.message();
}

std::string ShownPath(const fs::path& p) {
    const std::u8string u8 = p.u8string();
    return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
}

} // namespace mirelvon

#endif
