// The settings file on Windows: names beside it that anyone who may write
// into its folder can plant (links, folders and second names in place of the
// lock file or of a pending file), the lock file's own text, and every copy
// locking the same file whatever it may write.
#ifdef _WIN32

#include "SettingsFileSupport.h"
#include "platform/disk/DiskSettingsStore.h"
#include "platform/disk/SettingsDisk.h"
#include "records/SettingsText.h"
#include "records/Variables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace mirelvon {
namespace {

namespace fs = std::filesystem;

using testing_support::LockName;
using testing_support::Names;
using testing_support::ReadBytes;
using testing_support::Utf8;
using testing_support::WriteBytes;

std::string Pending(unsigned long processId) {
    return std::string(SettingsFileName) + "." + std::to_string(processId) + ".pending";
}

bool IsLink(const fs::path& p) {
    const DWORD attributes = GetFileAttributesW(p.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool Exists(const fs::path& p) {
    return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A symbolic link at `link` to `target` (which need not be there); "" when
// made, else why this system made none.
std::string MakeSymbolicLink(const fs::path& link, const fs::path& target) {
    // Without developer mode only an administrator may make one; older
    // systems refuse the flag that asks for it without.
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        !CreateSymbolicLinkW(link.c_str(), target.c_str(), 0))
        return "no symbolic link could be made (error " + std::to_string(GetLastError()) + ")";
    if (!IsLink(link)) {
        DeleteFileW(link.c_str());
        return "the system said it made a symbolic link, but there is none";
    }
    return {};
}

std::string Hardlink(const fs::path& link, const fs::path& target) {
    if (CreateHardLinkW(link.c_str(), target.c_str(), nullptr)) return {};
    return "no hard link could be made (error " + std::to_string(GetLastError()) + ")";
}

// The text a save of a file holding only this ranking entry writes.
std::string RankingFile(const TScoreRank& entry) {
    TGameSettings game;
    game.Records.ScoreRanks[0] = entry;
    return WriteSettingsText("", game);
}

int CountNamed(const TScoreRanks& ranks, const std::string& name) {
    return static_cast<int>(std::count_if(ranks.begin(), ranks.end(),
                                          [&](const TScoreRank& r) { return r.Name == name; }));
}

class SettingsFileWindows : public testing_support::TSettingsFileFixture {
  protected:
    // Saves, expecting the text kept with a message: the message.
    std::string NoticeOfSave(std::chrono::milliseconds wait = SettingsLockWait) {
        try {
            SaveSettings(place_, wait);
        } catch (const ESettingsKeptWithNotice& e) {
            return e.what();
        } catch (const ESettingsWriteError& e) {
            ADD_FAILURE() << "not saved: " << e.what();
            return {};
        }
        ADD_FAILURE() << "no message";
        return {};
    }
};

// A lock file that is no file to lock (a link, even to the settings file
// itself; a folder; a second name of another file) is not written and not
// locked around: the save keeps its run in its pending file and names the
// lock file. Once the name is removed, the next save adds the run.
TEST_F(SettingsFileWindows, ALockFileThatIsNoPlainFileKeepsTheRunAsideAndWritesNothing) {
    struct TCase {
        const char* What;
        const char* Words;
        // Plants the lock file; "" when made, else why it cannot be here.
        std::function<std::string(const fs::path& lock, const fs::path& file,
                                  const fs::path& other)>
            Plant;
    };
    const std::vector<TCase> cases = {
        {"a link to the settings file", "it is a link",
         [](const fs::path& lock, const fs::path& file, const fs::path&) {
             return MakeSymbolicLink(lock, file);
         }},
        {"a link to another user's file", "it is a link",
         [](const fs::path& lock, const fs::path&, const fs::path& other) {
             return MakeSymbolicLink(lock, other);
         }},
        {"a link to nothing", "it is a link",
         [](const fs::path& lock, const fs::path&, const fs::path& other) {
             return MakeSymbolicLink(lock, other.parent_path() / "nowhere");
         }},
        {"a folder", "it is a folder",
         [](const fs::path& lock, const fs::path&, const fs::path&) {
             return CreateDirectoryW(lock.c_str(), nullptr) ? std::string() : "no folder";
         }},
        {"a second name of the settings file", "more than one name",
         [](const fs::path& lock, const fs::path& file, const fs::path&) {
             return Hardlink(lock, file);
         }},
        {"a second name of another user's file", "more than one name",
         [](const fs::path& lock, const fs::path&, const fs::path& other) {
             return Hardlink(lock, other);
         }},
    };
    const std::string start = "[Basic]\r\nLastStage=3\r\nnote=kept\r\n";
    const std::string othersText = "someone else's\r\n";
    const std::string pendingName = Pending(CurrentProcessId());
    std::string notHere;
    int index = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const fs::path dir = root_ / ("case" + std::to_string(index++));
        fs::create_directories(dir / "game");
        place_.ExeDir = dir / "game";
        const fs::path file = place_.ExeDir / SettingsFileName, lock = place_.ExeDir / LockName,
                       pending = place_.ExeDir / pendingName, other = dir / "other.txt";
        WriteBytes(file, start);
        WriteBytes(other, othersText);
        ResetSettingsToDefaults();
        ASSERT_EQ(LoadSettings(place_), "");
        if (const std::string why = c.Plant(lock, file, other); !why.empty()) {
            notHere += std::string(" ") + c.What + ": " + why + ";";
            continue;
        }
        ScoreRanks[0] = {900, "AAA", 1, 4, 0};

        const std::string message = NoticeOfSave();
        EXPECT_NE(message.find(Utf8(lock)), std::string::npos) << message;
        EXPECT_NE(message.find(c.Words), std::string::npos) << message;
        EXPECT_NE(message.find(Utf8(pending)), std::string::npos) << message;
        EXPECT_EQ(ReadBytes(file), start);
        EXPECT_EQ(ReadBytes(other), othersText);
        EXPECT_FALSE(Exists(dir / "nowhere"));
        EXPECT_EQ(ReadRankingText(ReadBytes(pending))[0].Name, "AAA");

        // Removed, the planted name costs nothing more.
        ASSERT_TRUE(RemoveDirectoryW(lock.c_str()) || DeleteFileW(lock.c_str()));
        ResetSettingsToDefaults();
        ASSERT_EQ(LoadSettings(place_), "");
        SaveSettings(place_);
        const std::string saved = ReadBytes(file);
        EXPECT_EQ(ReadRankingText(saved)[0].Name, "AAA");
        EXPECT_NE(saved.find("note=kept"), std::string::npos) << saved;
        EXPECT_EQ(Names(place_.ExeDir), (std::set<std::string>{SettingsFileName, LockName}));
    }
    if (!notHere.empty()) GTEST_SKIP() << "not made here:" << notHere;
}

// A pending file that is a link (to a ranking the player must not take in)
// or a folder is left alone, its target unchanged, and named in the save's
// message; the save itself goes through.
TEST_F(SettingsFileWindows, APendingFileThatIsALinkOrAFolderIsLeftAloneAndNamed) {
    const fs::path victim = root_ / "victim.ini";
    const std::string victimsText = RankingFile({5000, "VIC", 1, 9, 0});
    struct TCase {
        const char* What;
        const char* Words;
        std::function<std::string(const fs::path& pending)> Plant;
    };
    const std::vector<TCase> cases = {
        {"a link to another file", "it is a link",
         [&](const fs::path& pending) { return MakeSymbolicLink(pending, victim); }},
        {"a folder", "it is a folder",
         [](const fs::path& pending) {
             return CreateDirectoryW(pending.c_str(), nullptr) ? std::string() : "no folder";
         }},
    };
    std::string notHere;
    int index = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        place_.ExeDir = root_ / ("case" + std::to_string(index++));
        fs::create_directories(place_.ExeDir);
        const fs::path file = place_.ExeDir / SettingsFileName,
                       planted = place_.ExeDir / Pending(77);
        WriteBytes(victim, victimsText);
        WriteBytes(file, "[Basic]\r\nLastStage=3\r\n");
        ResetSettingsToDefaults();
        ASSERT_EQ(LoadSettings(place_), "");
        if (const std::string why = c.Plant(planted); !why.empty()) {
            notHere += std::string(" ") + c.What + ": " + why + ";";
            continue;
        }
        EXPECT_EQ(CountNamed(ScoreRanks, "VIC"), 0) << "taken in by the load";
        ScoreRanks[0] = {900, "AAA", 1, 4, 0};

        const std::string message = NoticeOfSave();
        EXPECT_NE(message.find(Utf8(planted)), std::string::npos) << message;
        EXPECT_NE(message.find(c.Words), std::string::npos) << message;
        const TScoreRanks saved = ReadRankingText(ReadBytes(file));
        EXPECT_EQ(saved[0].Name, "AAA");
        EXPECT_EQ(CountNamed(saved, "VIC"), 0);
        EXPECT_EQ(ReadBytes(victim), victimsText);
        EXPECT_TRUE(Exists(planted));
    }
    if (!notHere.empty()) GTEST_SKIP() << "not made here:" << notHere;
}

// One pending file under two names is taken in once and both names go; a
// second pending file, another file, is taken in too.
TEST_F(SettingsFileWindows, OnePendingFileUnderTwoNamesIsMergedOnceAndBothNamesGo) {
    WriteBytes(ExeFile(), "[Basic]\r\nLastStage=3\r\n");
    WriteBytes(exeDir_ / Pending(71), RankingFile({800, "ONE", 1, 2, 0}));
    const std::string why = Hardlink(exeDir_ / Pending(72), exeDir_ / Pending(71));
    if (!why.empty()) GTEST_SKIP() << why;
    WriteBytes(exeDir_ / Pending(73), RankingFile({700, "TWO", 1, 2, 0}));
    ASSERT_EQ(LoadSettings(place_), "");
    SaveSettings(place_);
    const TScoreRanks saved = ReadRankingText(ReadBytes(ExeFile()));
    EXPECT_EQ(CountNamed(saved, "ONE"), 1);
    EXPECT_EQ(CountNamed(saved, "TWO"), 1);
    EXPECT_EQ(Names(exeDir_), (std::set<std::string>{SettingsFileName, LockName}));
}

std::string PaddedId(unsigned long id) {
    char text[16];
    std::snprintf(text, sizeof text, "%-10lu\n", id);
    return text;
}

// The holder writes its id over the start of the lock file and never cuts
// it: the pending files a busy copy recorded after it stay for the next
// holder to find.
TEST_F(SettingsFileWindows, TheHolderWritesItsIdInPlaceAndKeepsTheBusyCopiesRecords) {
    const fs::path lock = exeDir_ / LockName;
    const unsigned long self = CurrentProcessId();
    WriteBytes(ExeFile(), "");
    // A text longer than a holder's id, left there by an older game.
    WriteBytes(lock, "old holder's text\n");
    {
        const TSettingsLock holder(lock, ExeFile(), std::chrono::milliseconds(0));
        ASSERT_TRUE(holder.Held());
        EXPECT_EQ(ReadBytes(lock), PaddedId(self) + "s text\n");
        TSettingsLock busy(lock, ExeFile(), std::chrono::milliseconds(0));
        ASSERT_EQ(busy.State(), TLockState::Busy);
        EXPECT_EQ(busy.HolderId(), self);
        EXPECT_TRUE(busy.RecordPending(4242));
        EXPECT_TRUE(busy.RecordPending(77));
    }
    const TSettingsLock next(lock, ExeFile(), std::chrono::milliseconds(0));
    ASSERT_TRUE(next.Held());
    EXPECT_EQ(ReadBytes(lock), PaddedId(self) + "s text\n4242\n77\n");
    EXPECT_EQ(RecordedPending(lock), (std::vector<unsigned long>{4242, 77}));
}

// A copy that may only read the lock file (here made read-only while another
// copy holds it through a handle that may write) locks the same file: it
// waits, keeps its run aside, and writes neither the settings file nor the
// lock file.
TEST_F(SettingsFileWindows, ACopyThatMayOnlyReadTheLockFileLocksTheSameFile) {
    const fs::path lock = exeDir_ / LockName;
    const std::string start = "[Basic]\r\nLastStage=3\r\n";
    WriteBytes(ExeFile(), start);
    ASSERT_EQ(LoadSettings(place_), "");
    const TSettingsLock holder(lock, ExeFile(), std::chrono::milliseconds(0));
    ASSERT_TRUE(holder.Held());
    ASSERT_TRUE(SetFileAttributesW(lock.c_str(), FILE_ATTRIBUTE_READONLY));
    if (HANDLE h = CreateFileW(lock.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        SetFileAttributesW(lock.c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "the read-only mark keeps no write out here (Wine run as root)";
    }
    const std::string lockText = ReadBytes(lock);
    {
        TSettingsLock other(lock, ExeFile(), std::chrono::milliseconds(0));
        EXPECT_EQ(other.State(), TLockState::Busy);
        EXPECT_FALSE(other.RecordPending(4242));
    }
    ScoreRanks[0] = {900, "AAA", 1, 4, 0};
    const std::string message = NoticeOfSave(std::chrono::milliseconds(100));
    EXPECT_NE(message.find(Pending(CurrentProcessId())), std::string::npos) << message;
    EXPECT_EQ(ReadBytes(ExeFile()), start);
    EXPECT_EQ(ReadBytes(lock), lockText);
    SetFileAttributesW(lock.c_str(), FILE_ATTRIBUTE_NORMAL);
}

} // namespace
} // namespace mirelvon

#endif
