// A folder of runs and a run's file on Windows: FindFirstFileW, and
// CreateFileW with FILE_FLAG_OPEN_REPARSE_POINT where a link is not to be
// followed, the handle's own information looked at before a byte is read.
#ifdef _WIN32

#include "platform/disk/RunFiles.h"
#include "platform/disk/SettingsDisk.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace mirelvon {

namespace {

// Lists the names of the runs in a folder and reads one run's file whole into memory, putting
// failures into words. Listing goes by names alone. What a name stands for is settled while
// reading, from the open handle, so the checks and the bytes concern the same file even if its
// name is moved meanwhile.
std::string SystemWords(DWORD err) {
    return ErrorCodeText(std::error_code(static_cast<int>(err), std::system_category()));
}

std::string Utf8Name(const wchar_t* name) {
    const std::u8string text = std::filesystem::path(name).u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

bool ListRunFolder(const std::filesystem::path& folder, std::vector<std::string>& names,
                   std::string& error) {
    names.clear();
    WIN32_FIND_DATAW data{};
    const std::wstring pattern = (folder / L"*").wstring();
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (err == ERROR_FILE_NOT_FOUND) return true; // nothing in it at all
        error = SystemWords(err);
        return false;
    }
    do {
        const std::string name = Utf8Name(data.cFileName);
        // Only the name is tested, so a folder with a fitting name is listed too; ReadRunFile is
        // what tells it apart.
        if (EndsInMrv(name)) names.push_back(name);
    } while (FindNextFileW(find, &data) != FALSE);
    // Taken before FindClose, which may change the last error. ERROR_NO_MORE_FILES is the ordinary
    // end; another code means the listing broke off.
    const DWORD err = GetLastError();
    FindClose(find);
    if (err != ERROR_NO_MORE_FILES) {
        error = SystemWords(err);
        return false;
    }
    // The system promises no order, so the names are sorted by their UTF-8 bytes.
    std::sort(names.begin(), names.end());
    return true;
}

bool ReadRunFile(const std::filesystem::path& file, bool followLink,
                 std::vector<std::uint8_t>& bytes, std::string& why) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened at all, and would get the
    // system's error instead of "it is a folder".
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        why = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? "there is no such file"
                                                                         : SystemWords(err);
        return false;
    }
    bool read = false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(h, &info) == FALSE) {
        why = SystemWords(GetLastError());
    } else if (!followLink && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // Tested ahead of the folder case, since a link to a folder carries both attributes.
        why = "a link inside the folder, not followed";
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        why = "it is a folder";
    } else if (GetFileType(h) != FILE_TYPE_DISK) {
        why = "it is not a regular file";
    } else {
        // Widened before the shift, which a 32-bit value could not take: high 1 and low 5 make
        // 4294967301.
        const std::uint64_t size =
            (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        if (size > ReplayMaxBytes) {
            why = "too large for a replay (" + std::to_string(size) + " bytes, at most " +
                  std::to_string(ReplayMaxBytes) + ")";
        } else {
            // Read to the end, never past a replay's bound even if it grows.
            bytes.resize(static_cast<std::size_t>(size) + 1);
            std::size_t used = 0;
            // The spare byte lets the end show without growing the buffer: for 100 bytes it holds
            // 101, one read gives 100, the next asks for 1 and gets 0. If 101 arrive, it doubles
            // to 202. There is room at each read, so n == 0 means the end of the file.
            for (;;) {
                if (used == bytes.size()) {
                    if (used > ReplayMaxBytes) break;
                    bytes.resize(std::min<std::size_t>(used * 2, ReplayMaxBytes + 1));
                }
                DWORD n = 0;
                if (ReadFile(h, bytes.data() + used, static_cast<DWORD>(bytes.size() - used), &n,
                             nullptr) == FALSE) {
                    why = SystemWords(GetLastError());
                    break;
                }
                if (n == 0) {
                    read = true;
                    break;
                }
                used += n;
            }
            if (read)
                bytes.resize(used);
            else if (why.empty())
                why = "too large for a replay (it grew while read)";
        }
    }
    CloseHandle(h);
    // Drops the partly filled buffer, so a read that broke off hands over no bytes.
    if (!read) bytes.clear();
    return read;
}

} // namespace mirelvon

#endif
