// The settings file on Windows: wide paths end to end, CreateFileW (never
// through a link where the name is not ours to trust), ReplaceFileW and
// MoveFileExW, LockFileEx, the files' owners and FormatMessageW's words.
#ifdef _WIN32

#include "platform/disk/SettingsDisk.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <thread>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <aclapi.h>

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

OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

// Writes all of `size` bytes at `offset`, whatever the file's position.
bool WriteAllAt(HANDLE h, const char* bytes, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at = At(offset + done);
        DWORD wrote = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 20));
        if (!WriteFile(h, bytes + done, chunk, &wrote, &at) || wrote == 0) return false;
        done += wrote;
    }
    return true;
}

// Reads at most `size` bytes at `offset`: how many came (0 at the end).
std::size_t ReadAt(HANDLE h, char* bytes, DWORD size, std::uint64_t offset) {
    OVERLAPPED at = At(offset);
    DWORD got = 0;
    return ReadFile(h, bytes, size, &got, &at) ? got : 0;
}

bool NotThere(DWORD err) {
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// A file opened as what the name itself is, never as what a link there
// leads to.
struct TOpenFile {
    HANDLE Handle = INVALID_HANDLE_VALUE;
    DWORD Error = ERROR_SUCCESS; // why it could not be opened
    std::string Refusal;         // why it is no plain file: a link, a folder, a device
    BY_HANDLE_FILE_INFORMATION Info{};
    bool Open() const { return Handle != INVALID_HANDLE_VALUE; }
};

// Opens `p` without following a symbolic link or a junction at that name:
// such a name is refused ("it is a link"), as is a folder or no file on a
// disk; the handle is then closed. A reparse point that only keeps a file's
// own data elsewhere (a cloud drive's file, a deduplicated one) is no link:
// it is opened again as that file, and kept only when it is the same file.
TOpenFile OpenItself(const fs::path& p, DWORD access, DWORD disposition = OPEN_EXISTING) {
    TOpenFile f;
    access |= FILE_READ_ATTRIBUTES;
    // Backup semantics only let a folder be opened, to be recognised.
    const DWORD flags =
        FILE_ATTRIBUTE_NORMAL | (disposition == OPEN_EXISTING ? FILE_FLAG_BACKUP_SEMANTICS : 0);
    f.Handle = CreateFileW(p.c_str(), access, ShareAll, nullptr, disposition,
                           flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (!f.Open()) {
        f.Error = GetLastError();
        return f;
    }
    if (!GetFileInformationByHandle(f.Handle, &f.Info)) {
        f.Refusal = "it could not be looked at (" + LastErrorText() + ")";
    } else if (f.Info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        const bool dataOnly =
            GetFileInformationByHandleEx(f.Handle, FileAttributeTagInfo, &tag, sizeof tag) &&
            tag.ReparseTag != 0 && !IsReparseTagNameSurrogate(tag.ReparseTag);
        HANDLE again = dataOnly ? CreateFileW(p.c_str(), access, ShareAll, nullptr, OPEN_EXISTING,
                                              flags, nullptr)
                                : INVALID_HANDLE_VALUE;
        BY_HANDLE_FILE_INFORMATION info{};
        if (again != INVALID_HANDLE_VALUE && GetFileInformationByHandle(again, &info) &&
            SameFile(info, f.Info)) {
            CloseHandle(f.Handle);
            f.Handle = again;
            f.Info = info;
        } else {
            if (again != INVALID_HANDLE_VALUE) CloseHandle(again);
            f.Refusal = "it is a link";
        }
    }
    if (f.Refusal.empty()) {
        if (f.Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            f.Refusal = "it is a folder";
        else if (GetFileType(f.Handle) != FILE_TYPE_DISK)
            f.Refusal = "it is not a regular file";
    }
    if (!f.Refusal.empty()) {
        CloseHandle(f.Handle);
        f.Handle = INVALID_HANDLE_VALUE;
    }
    return f;
}

// A security identifier, copied out of the buffer it came in.
using TSid = std::vector<BYTE>;

TSid SidBytes(PSID sid) {
    if (!sid || !IsValidSid(sid)) return {};
    const auto* bytes = static_cast<const BYTE*>(sid);
    return TSid(bytes, bytes + GetLengthSid(sid));
}

// The file's owner; none where the file system keeps no owners (FAT) or
// the handle may not read it.
TSid OwnerOf(HANDLE h) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                        nullptr, &sd) != ERROR_SUCCESS)
        return {};
    TSid sid = SidBytes(owner);
    LocalFree(sd);
    return sid;
}

// The owners a file of the user running the game may have: the user, the
// owner the system gives this run's new files (the Administrators group for
// an elevated run) and, for an administrator's run elevated or not, that
// group.
std::vector<TSid> OwnSids() {
    std::vector<TSid> sids;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return sids;
    auto query = [&](TOKEN_INFORMATION_CLASS what) {
        DWORD size = 0;
        GetTokenInformation(token, what, nullptr, 0, &size);
        std::vector<BYTE> buffer(size);
        if (size == 0 || !GetTokenInformation(token, what, buffer.data(), size, &size))
            buffer.clear();
        return buffer;
    };
    if (const auto user = query(TokenUser); !user.empty())
        sids.push_back(SidBytes(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid));
    if (const auto owner = query(TokenOwner); !owner.empty())
        sids.push_back(SidBytes(reinterpret_cast<const TOKEN_OWNER*>(owner.data())->Owner));
    if (const auto groups = query(TokenGroups); !groups.empty()) {
        const auto* list = reinterpret_cast<const TOKEN_GROUPS*>(groups.data());
        for (DWORD i = 0; i < list->GroupCount; ++i)
            if (IsWellKnownSid(list->Groups[i].Sid, WinBuiltinAdministratorsSid))
                sids.push_back(SidBytes(list->Groups[i].Sid));
    }
    CloseHandle(token);
    return sids;
}

enum class TOwner { Unknown, ThisUser, Other };

TOwner OwnerKind(const TSid& owner) {
    if (owner.empty()) return TOwner::Unknown;
    const std::vector<TSid> own = OwnSids();
    return std::find(own.begin(), own.end(), owner) != own.end() ? TOwner::ThisUser : TOwner::Other;
}

// Reads an open file whole when it is a file on a disk of at most
// MaxSettingsFileSize bytes.
void ReadOpenFile(HANDLE h, TFileBytes& out) {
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
    if (out.State != TReadState::Read) out.Bytes = std::string();
}

// The whole new content over the old, then cut to its length: a shorter file
// never keeps a tail of the old one. A longer file is first made long enough
// (which takes the room on the disk), so a full disk leaves the old bytes as
// they were. A link planted at the name is not written through.
std::string WriteInPlace(const fs::path& target, const std::string& bytes) {
    const TOpenFile f = OpenItself(target, GENERIC_WRITE);
    if (!f.Refusal.empty()) return f.Refusal;
    if (!f.Open()) return SystemErrorText(f.Error);
    HANDLE h = f.Handle;
    std::string why;
    LARGE_INTEGER oldSize{}, newSize{}, start{};
    newSize.QuadPart = static_cast<LONGLONG>(bytes.size());
    if (!GetFileSizeEx(h, &oldSize)) {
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
        if (NotThere(err)) return out;
        out.State = TReadState::Failed;
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            out.Error = "it is a folder";
        else
            out.Error = SystemErrorText(err);
        return out;
    }
    ReadOpenFile(h, out);
    CloseHandle(h);
    return out;
}

// Windows keeps an owner for every file on NTFS; on a file system without
// owners (FAT, many shared drives) anyone may write anything, and a pending
// file is taken as a file of the player's.
TKeptFile ReadKeptFile(const fs::path& kept, const fs::path& settingsFile) {
    TKeptFile out;
    const TOpenFile f = OpenItself(kept, GENERIC_READ);
    if (!f.Refusal.empty()) {
        out.Refusal = f.Refusal;
        return out;
    }
    if (!f.Open()) {
        if (!NotThere(f.Error)) out.File = {TReadState::Failed, {}, SystemErrorText(f.Error)};
        return out;
    }
    const TSid owner = OwnerOf(f.Handle);
    bool accepted = OwnerKind(owner) != TOwner::Other;
    if (!accepted) {
        // The settings file's owner: through its link, which the game chose.
        HANDLE s = CreateFileW(settingsFile.c_str(), READ_CONTROL, ShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (s != INVALID_HANDLE_VALUE) {
            accepted = OwnerOf(s) == owner;
            CloseHandle(s);
        }
    }
    if (!accepted) {
        out.Refusal = "it belongs to another user";
    } else {
        out.Volume = f.Info.dwVolumeSerialNumber;
        out.Index =
            (static_cast<std::uint64_t>(f.Info.nFileIndexHigh) << 32) | f.Info.nFileIndexLow;
        ReadOpenFile(f.Handle, out.File);
    }
    CloseHandle(f.Handle);
    return out;
}

std::int64_t ChangeTime(const fs::path& p) {
    // The name's own times: a link's, not its target's.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(p.c_str(), GetFileExInfoStandard, &data)) return 0;
    return static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime);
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
// `like` matters on POSIX systems only. A file that is there is replaced by
// ReplaceFileW, which gives the new file the old one's access control list,
// attributes and streams (a rename would leave it the folder's).
std::string WriteWholeFile(const fs::path& target, const std::string& bytes, const fs::path&) {
    static unsigned long counter = 0;
    const DWORD old = GetFileAttributesW(target.c_str());
    const bool exists = old != INVALID_FILE_ATTRIBUTES;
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
    // A plain file only: a link in the target's place (a name someone
    // planted) lends nothing and is replaced, never followed.
    if (exists && !(old & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
        ReplaceFileW(target.c_str(), tmp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                     nullptr))
        return {};
    // Where the file system cannot replace (or the old file went meanwhile),
    // a rename: the old file's rights are lost, its content is not.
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

constexpr std::uint64_t HolderWidth = LockHolderWidth;
constexpr DWORD MostRecords = MostLockRecords;

// The process id a holder wrote into the lock file, or 0. At most nine
// digits are read (process ids are far smaller).
unsigned long ReadHolder(HANDLE h) {
    char text[24] = {};
    const std::size_t got = ReadAt(h, text, sizeof text - 1, 0);
    unsigned long id = 0;
    for (std::size_t i = 0; i < got && text[i] >= '0' && text[i] <= '9' && id < 100000000ul; ++i)
        id = id * 10 + static_cast<unsigned long>(text[i] - '0');
    return id;
}

std::vector<unsigned long> ReadRecords(HANDLE h) {
    std::string text(MostRecords, '\0');
    text.resize(ReadAt(h, text.data(), MostRecords, HolderWidth));
    return ParseLockRecords(text);
}

} // namespace

// Windows has no umask: a new lock file takes the rights its folder hands
// down, as the settings file beside it did. Nor can a player give a file
// away: the lock file stays its maker's. It is written (the holder's id, the
// records) only when this run's user owns it and the system let it be
// opened for writing; a lock file of another owner, or one its rights or its
// read-only mark keep from being written, is locked through a read-only
// handle, which locks the same file.
TSettingsLock::TSettingsLock(const fs::path& lockFile, const fs::path& settingsFile,
                             std::chrono::milliseconds wait) {
    bool ownFile = true, readWrite = true;
    TOpenFile f;
    for (int attempt = 0; attempt < 3 && !f.Open() && f.Refusal.empty(); ++attempt) {
        f = OpenItself(lockFile, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
        if (f.Open()) break;
        const bool there = f.Error == ERROR_FILE_EXISTS || f.Error == ERROR_ALREADY_EXISTS;
        // The lock file is there, or the folder takes no new file: open what
        // is there, to write when the system allows.
        f = OpenItself(lockFile, GENERIC_READ | GENERIC_WRITE);
        readWrite = true;
        if (!f.Open() && f.Refusal.empty() && f.Error == ERROR_ACCESS_DENIED) {
            f = OpenItself(lockFile, GENERIC_READ);
            readWrite = false;
        }
        if (f.Open() || !f.Refusal.empty()) break;
        if (NotThere(f.Error) && there) continue; // removed meanwhile: make it again
        if (NotThere(f.Error)) {
            // No lock file, and a folder that takes none: only the settings
            // file itself can be locked (a writable file in a folder that is
            // not), and every copy there finds the same one.
            ownFile = false;
            f.Handle = CreateFileW(settingsFile.c_str(), GENERIC_READ, ShareAll, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (!f.Open()) return; // nothing there to save into either
            break;
        }
        f.Refusal = "it could not be opened (" + SystemErrorText(f.Error) + ")";
    }
    if (!f.Open()) {
        refusal_ = f.Refusal.empty() ? "it could not be made" : f.Refusal;
        state_ = TLockState::Refused;
        return;
    }
    if (ownFile && f.Info.nNumberOfLinks != 1) {
        CloseHandle(f.Handle);
        refusal_ = "it has more than one name (a hard link)";
        state_ = TLockState::Refused;
        return;
    }
    HANDLE h = f.Handle;
    handle_ = h;
    writable_ = ownFile && readWrite && OwnerKind(OwnerOf(h)) != TOwner::Other;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        OVERLAPPED at = LockedByte();
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            state_ = TLockState::Held;
            if (writable_) {
                // Only a name for messages; the records after it stay.
                char id[HolderWidth + 1];
                std::snprintf(id, sizeof id, "%-10lu\n", CurrentProcessId());
                [[maybe_unused]] const bool named = WriteAllAt(h, id, HolderWidth, 0);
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

bool TSettingsLock::RecordPending(unsigned long processId) {
    LARGE_INTEGER size{};
    if (!writable_ || !GetFileSizeEx(handle_, &size) ||
        static_cast<std::uint64_t>(size.QuadPart) < HolderWidth ||
        static_cast<std::uint64_t>(size.QuadPart) > HolderWidth + MostRecords)
        return false;
    // Written at the end of the file as it is at that moment (both offsets
    // all ones), in one write, so records of copies writing at once never
    // mix.
    const std::string line = std::to_string(processId) + "\n";
    OVERLAPPED atEnd{};
    atEnd.Offset = atEnd.OffsetHigh = 0xFFFFFFFF;
    DWORD wrote = 0;
    return WriteFile(handle_, line.data(), static_cast<DWORD>(line.size()), &wrote, &atEnd) &&
           wrote == line.size();
}

std::vector<unsigned long> RecordedPending(const fs::path& lockFile) {
    const TOpenFile f = OpenItself(lockFile, GENERIC_READ);
    if (!f.Open()) return {};
    std::vector<unsigned long> ids;
    if (f.Info.nNumberOfLinks == 1) ids = ReadRecords(f.Handle);
    CloseHandle(f.Handle);
    return ids;
}

namespace {

// The owner of the file at `p` through its link, which the game chose: the
// settings file's; none when it is not there.
TSid OwnerAt(const fs::path& p) {
    HANDLE h = CreateFileW(p.c_str(), READ_CONTROL, ShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    TSid owner = OwnerOf(h);
    CloseHandle(h);
    return owner;
}

bool OwnerAccepted(HANDLE h, const TSid& settingsOwner) {
    const TSid owner = OwnerOf(h);
    return OwnerKind(owner) != TOwner::Other || (!settingsOwner.empty() && owner == settingsOwner);
}

TFolderFile FolderFileOf(const std::string& name, HANDLE h,
                         const BY_HANDLE_FILE_INFORMATION& info) {
    TFolderFile f;
    f.Name = name;
    f.Volume = info.dwVolumeSerialNumber;
    f.Index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    f.Size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
        f.Changed = basic.ChangeTime.QuadPart;
    else
        f.Changed = static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
            info.ftLastWriteTime.dwLowDateTime);
    return f;
}

fs::path InFolder(const fs::path& folder, const std::string& name) {
    return folder / fs::path(std::u8string(name.begin(), name.end()));
}

// Opens `file` in the folder as itself, only while it is still that file.
HANDLE OpenSame(const fs::path& folder, const TFolderFile& file, DWORD access) {
    TOpenFile f = OpenItself(InFolder(folder, file.Name), access);
    if (!f.Open()) return INVALID_HANDLE_VALUE;
    if (f.Info.nNumberOfLinks != 1 || !(FolderFileOf(file.Name, f.Handle, f.Info) == file)) {
        CloseHandle(f.Handle);
        return INVALID_HANDLE_VALUE;
    }
    return f.Handle;
}

bool ReadAllAt(HANDLE h, char* bytes, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 20));
        const std::size_t got = ReadAt(h, bytes + done, want, offset + done);
        if (got == 0) return false;
        done += got;
    }
    return true;
}

bool DeleteOpen(HANDLE h) {
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    return SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone) != 0;
}

} // namespace

TKeptFolder::TKeptFolder(const fs::path& folder, const fs::path& settingsFile) : path_(folder) {
    settingsOwner_ = OwnerAt(settingsFile);
    // Held without leave to delete or rename it, so the name keeps this very
    // folder while the game works in it.
    auto open = [&] {
        return CreateFileW(folder.c_str(),
                           FILE_LIST_DIRECTORY | READ_CONTROL | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    };
    HANDLE h = open();
    if (h == INVALID_HANDLE_VALUE && NotThere(GetLastError())) {
        std::error_code ec;
        fs::create_directories(folder.parent_path(), ec);
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            refusal_ = "its folder could not be made (" + LastErrorText() + ")";
            return;
        }
        h = open();
    }
    if (h == INVALID_HANDLE_VALUE) {
        refusal_ = "its folder could not be opened (" + LastErrorText() + ")";
        return;
    }
    handle_ = h;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info))
        refusal_ = "its folder could not be looked at (" + LastErrorText() + ")";
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        refusal_ = "its folder is a link";
    else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        refusal_ = "its folder is no folder";
    else if (!OwnerAccepted(h, settingsOwner_))
        refusal_ = "its folder belongs to another user";
    if (!refusal_.empty()) {
        CloseHandle(h);
        handle_ = nullptr;
    }
}

TKeptFolder::~TKeptFolder() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

bool TKeptFolder::Names(std::vector<std::string>& names, std::string& error) const {
    names.clear();
    if (!handle_) {
        error = refusal_;
        return false;
    }
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW((path_ / L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        error = LastErrorText();
        return false;
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(Utf8(name));
    } while (FindNextFileW(find, &found));
    const DWORD err = GetLastError();
    FindClose(find);
    if (err != ERROR_NO_MORE_FILES) {
        error = SystemErrorText(err);
        return false;
    }
    return true;
}

bool TKeptFolder::Look(const std::string& name, TFolderFile& file) const {
    if (!handle_) return false;
    TOpenFile f = OpenItself(InFolder(path_, name), READ_CONTROL);
    if (!f.Open()) return false;
    const bool ours = f.Info.nNumberOfLinks == 1 && OwnerAccepted(f.Handle, settingsOwner_);
    if (ours) file = FolderFileOf(name, f.Handle, f.Info);
    CloseHandle(f.Handle);
    return ours;
}

bool TKeptFolder::ReadHeadAndTail(const TFolderFile& file, std::size_t head, std::size_t tail,
                                  std::string& headBytes, std::string& tailBytes) const {
    if (!handle_) return false;
    HANDLE h = OpenSame(path_, file, GENERIC_READ);
    if (h == INVALID_HANDLE_VALUE) return false;
    head = static_cast<std::size_t>(std::min<std::uint64_t>(head, file.Size));
    tail = static_cast<std::size_t>(std::min<std::uint64_t>(tail, file.Size));
    headBytes.assign(head, '\0');
    tailBytes.assign(tail, '\0');
    const bool ok = ReadAllAt(h, headBytes.data(), head, 0) &&
                    ReadAllAt(h, tailBytes.data(), tail, file.Size - tail);
    CloseHandle(h);
    return ok;
}

bool TKeptFolder::ReadWhole(const TFolderFile& file, std::string& bytes) const {
    if (!handle_) return false;
    HANDLE h = OpenSame(path_, file, GENERIC_READ);
    if (h == INVALID_HANDLE_VALUE) return false;
    bytes.assign(static_cast<std::size_t>(file.Size), '\0');
    const bool ok = ReadAllAt(h, bytes.data(), bytes.size(), 0);
    CloseHandle(h);
    return ok;
}

TMadeFile TKeptFolder::Make(const std::string& name, const std::string& bytes,
                            std::string& error) const {
    if (!handle_) {
        error = refusal_;
        return TMadeFile::Failed;
    }
    // CREATE_NEW never opens what is there, a link included.
    HANDLE h =
        CreateFileW(InFolder(path_, name).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) return TMadeFile::Taken;
        error = SystemErrorText(err);
        return TMadeFile::Failed;
    }
    if (!WriteAll(h, bytes) || !FlushFileBuffers(h)) {
        error = LastErrorText();
        DeleteOpen(h); // only the file made here is taken away again
        CloseHandle(h);
        return TMadeFile::Failed;
    }
    CloseHandle(h);
    return TMadeFile::Made;
}

bool TKeptFolder::Remove(const TFolderFile& file) const {
    if (!handle_) return false;
    HANDLE h = OpenSame(path_, file, DELETE);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool gone = DeleteOpen(h);
    CloseHandle(h);
    return gone;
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
