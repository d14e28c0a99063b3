// The settings file on a POSIX system: pipes and devices in its place,
// permissions, a folder only root could write, writes that fail half-way,
// saves killed at random moments, and copies of the game in other processes
// saving at the same time.
#include "SettingsFileSupport.h"
#include "platform/disk/DiskSettingsStore.h"
#include "records/SettingsText.h"
#include "records/Variables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirelvon {
namespace {

namespace fs = std::filesystem;

using testing_support::LockName;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// Runs `body` in a child process and gives its exit status (-1 when it was
// killed by a signal).
template <class F> int InChild(F body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 1;
        try {
            code = body();
        } catch (...) {
            code = 100;
        }
        ::_exit(code);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SettingsFilePosix : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSettingsToDefaults();
        std::string tmpl = (fs::temp_directory_path() / "mirelvon-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        exeDir_ = root_ / "game";
        fs::create_directory(exeDir_);
        place_ = {exeDir_, root_ / "config" / "mirelvon"};
    }
    void TearDown() override {
        ResetSettingsToDefaults();
        std::error_code ec;
        fs::permissions(exeDir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }
    fs::path ExeFile() const { return exeDir_ / SettingsFileName; }
    fs::path UserFile() const { return place_.UserDir / SettingsFileName; }

    static void SetSomething(std::int32_t seed) {
        LastStage = 10 + seed;
        GameTime = 20 + seed;
        LastName = seed % 2 ? "\x82\x6c\xB1" : "A&B";
        Interval = 30 + seed;
        for (std::size_t n = 0; n < RankCount; ++n)
            ScoreRanks[n] = {1000 * seed - static_cast<std::int32_t>(n),
                             std::string("N").append(std::to_string(n)), seed, seed + 1, seed % 5};
    }

    // The message of a refused save, or "" when it was not refused.
    std::string RefusedSave(std::chrono::milliseconds wait = SettingsLockWait) {
        try {
            SaveSettings(place_, wait);
        } catch (const ESettingsWriteError& e) {
            return e.what();
        }
        return {};
    }

    fs::path root_, exeDir_;
    TSettingsPlace place_;
};

TEST_F(SettingsFilePosix, TheNewFileKeepsTheOldOnesPermissions) {
    WriteBytes(ExeFile(), "[Basic]\nLastStage=3\n");
    ::chmod(ExeFile().c_str(), 0640);
    SetSomething(4);
    SaveSettings(place_);
    EXPECT_NE(ReadBytes(ExeFile()).find("LastStage=14"), std::string::npos);
    EXPECT_EQ(fs::status(ExeFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A pipe would make an ordinary open wait for a writer, and /dev/zero never
// ends: both are no settings file. Neither is read, and a save leaves both
// where they are.
TEST_F(SettingsFilePosix, APipeOrADeviceIsUnreadableAndLeftAlone) {
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "a pipe" : "/dev/zero behind a link");
        fs::remove(ExeFile());
        if (pipe)
            ASSERT_EQ(::mkfifo(ExeFile().c_str(), 0644), 0);
        else
            fs::create_symlink("/dev/zero", ExeFile());
        SetSomething(3);
        const std::string message = LoadSettings(place_);
        EXPECT_NE(message.find(ExeFile().string()), std::string::npos) << message;
        EXPECT_NE(message.find("not a regular file"), std::string::npos) << message;
        EXPECT_EQ(LastStage, 30);
        EXPECT_EQ(ScoreRanks[0], TScoreRank{});

        SetSomething(3);
        const std::string refused = RefusedSave();
        EXPECT_NE(refused.find(ExeFile().string()), std::string::npos) << refused;
        EXPECT_NE(refused.find("left as it was"), std::string::npos) << refused;
        if (pipe)
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(ExeFile())));
        else
            EXPECT_EQ(fs::read_symlink(ExeFile()), fs::path("/dev/zero"));
        EXPECT_EQ(Names(exeDir_), std::set<std::string>{SettingsFileName});
    }
}

// A file the player may write in a folder they may not: no temporary file
// can go beside it, so it is written in place, to its new length. Root may
// write any folder, so then the save runs as user nobody.
TEST_F(SettingsFilePosix, AWritableFileInAnUnwritableFolderIsWrittenInPlace) {
    // A long name makes the old file longer than the new one.
    LastName = std::string(300, 'Q');
    ScoreRanks[0] = {50, "OLD", 1, 2, 0};
    const std::string old = WriteSettingsText("; kept\n");
    ResetSettingsToDefaults();
    WriteBytes(ExeFile(), old);
    const uid_t nobody = 65534;
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
        ASSERT_EQ(::chown(ExeFile().c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chmod(ExeFile().c_str(), 0644), 0);
    }
    ASSERT_EQ(::chmod(exeDir_.c_str(), 0555), 0);
    struct stat before {};
    ASSERT_EQ(::stat(ExeFile().c_str(), &before), 0);

    const int status = InChild([&] {
        if (root && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) return 3;
        if (!LoadSettings(place_).empty()) return 4;
        LastName = "AB";
        LastStage = 44;
        ScoreRanks[1] = {20, "NEW", 2, 3, 1};
        SaveSettings(place_);
        return 0;
    });
    ASSERT_EQ(status, 0) << "3: no user nobody, 4: not loaded, 100: not saved";

    ResetSettingsToDefaults();
    ReadSettingsText(old);
    LastName = "AB";
    LastStage = 44;
    ScoreRanks[1] = {20, "NEW", 2, 3, 1};
    const std::string want = WriteSettingsText(old);
    ASSERT_LT(want.size(), old.size());
    EXPECT_EQ(ReadBytes(ExeFile()), want);
    struct stat after {};
    ASSERT_EQ(::stat(ExeFile().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "replaced, not written in place";
    EXPECT_EQ(Names(exeDir_), std::set<std::string>{SettingsFileName});
}

TEST_F(SettingsFilePosix, AReadOnlyProgramFolderWithoutAFileFallsBackToTheUsersFolder) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    fs::permissions(exeDir_, fs::perms::owner_read | fs::perms::owner_exec);
    SetSomething(6);
    SaveSettings(place_);
    EXPECT_FALSE(fs::exists(ExeFile()));
    EXPECT_TRUE(fs::exists(UserFile()));

    place_.UserDir.clear();
    EXPECT_THROW(SaveSettings(place_), ESettingsWriteError);
}

// The file size limit makes writing the new file fail half-way, with the
// old file in place; in a child process so the limit stays there.
TEST_F(SettingsFilePosix, AWriteThatFailsLeavesTheOldFileIntact) {
    SetSomething(1);
    SaveSettings(place_);
    const std::string old = ReadBytes(ExeFile());
    ASSERT_GT(old.size(), 200u);

    const int status = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        SetSomething(2);
        try {
            SaveSettings(place_);
        } catch (const ESettingsWriteError& e) {
            return std::string(e.what()).find(ExeFile().string()) != std::string::npos ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(status, 0) << "1: no error raised, 2: the error did not name the file";
    EXPECT_EQ(ReadBytes(ExeFile()), old);
    EXPECT_EQ(Names(exeDir_), (std::set<std::string>{SettingsFileName, LockName}));
}

// A process killed at a random moment while it saves over and over: the file
// is always one of the two complete versions, never a mix or a stump; what
// the killed saves left beside it, the next save removes.
TEST_F(SettingsFilePosix, AKilledSaveLeavesTheOldOrTheNewFile) {
    SetSomething(1);
    SaveSettings(place_);
    const std::string first = ReadBytes(ExeFile());
    LastStage = 99; // the saves alternate the settings only
    const std::string second = WriteSettingsText(first);
    ASSERT_NE(first, second);

    // Kills land anywhere within about three saves, however long a save
    // takes on this disk.
    const auto saveStarted = std::chrono::steady_clock::now();
    SaveSettings(place_);
    const auto saveUs = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - saveStarted)
                            .count();
    std::mt19937 gen(2024);
    std::uniform_int_distribution<long long> delayUs(0, 3 * saveUs + 1000);
    int sawFirst = 0, sawSecond = 0, savesDone = 0;
    for (int round = 0; round < 40; ++round) {
        int pipeFd[2];
        ASSERT_EQ(::pipe(pipeFd), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipeFd[0]);
            for (std::int32_t i = 0;; ++i) {
                LastStage = i % 2 ? 11 : 99;
                SaveSettings(place_);
                if (::write(pipeFd[1], "s", 1) != 1) ::_exit(3);
            }
        }
        ::close(pipeFd[1]);
        char c;
        ASSERT_EQ(::read(pipeFd[0], &c, 1), 1); // the first save is done
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(gen)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        while (::read(pipeFd[0], &c, 1) == 1)
            ++savesDone;
        ::close(pipeFd[0]);

        const std::string now = ReadBytes(ExeFile());
        ASSERT_TRUE(now == first || now == second)
            << "round " << round << ": " << now.size() << " bytes";
        (now == first ? sawFirst : sawSecond) += 1;
    }
    const std::size_t left = Names(exeDir_).size() - 2; // killed while writing the new file
    SaveSettings(place_);
    EXPECT_EQ(Names(exeDir_), (std::set<std::string>{SettingsFileName, LockName}));
    std::cout << "killed saves: " << sawFirst << " left the one version, " << sawSecond
              << " the other; " << left << " temporary files left and removed; " << savesDone
              << " saves completed\n";
}

// Copies of the game in their own processes, each adding its run and
// saving, all at once: the lock lets one save at a time, and each merges
// what the others saved, so the file ends with the five best of all.
TEST_F(SettingsFilePosix, CopiesSavingAtTheSameTimeKeepTheBestOfAll) {
    constexpr int copies = 8;
    for (int round = 0; round < 5; ++round) {
        fs::remove(ExeFile());
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> pids;
        for (int k = 0; k < copies; ++k) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(go[1]);
                char c;
                if (::read(go[0], &c, 1) != 0) ::_exit(3); // all start when the pipe closes
                ResetSettingsToDefaults();
                if (!LoadSettings(place_).empty()) ::_exit(4);
                ScoreRanks[4] = {1000 + k, "C" + std::to_string(k), 1, 2, 0};
                std::sort(
                    ScoreRanks.begin(), ScoreRanks.end(),
                    [](const TScoreRank& x, const TScoreRank& y) { return x.Score > y.Score; });
                try {
                    SaveSettings(place_);
                } catch (const ESettingsWriteError&) {
                    ::_exit(5);
                }
                ::_exit(0);
            }
            pids.push_back(pid);
        }
        ::close(go[0]);
        ::close(go[1]);
        for (const pid_t pid : pids) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << "4: not loaded, 5: not saved";
        }
        ResetSettingsToDefaults();
        ASSERT_EQ(LoadSettings(place_), "");
        for (std::size_t n = 0; n < RankCount; ++n)
            EXPECT_EQ(ScoreRanks[n].Score, 1000 + copies - 1 - static_cast<int>(n))
                << "round " << round << ", place " << n;
    }
}

// Another process that holds the lock and never lets go: a save waits for
// it a bounded time, then saves all the same, but leaves the temporary files
// alone, as one of them may be that process's save in progress. A temporary
// file of a process that still runs is never removed.
TEST_F(SettingsFilePosix, ALockHeldForeverDelaysASaveOnlyAWhile) {
    WriteBytes(ExeFile(), "[Basic]\nLastStage=3\n");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open((exeDir_ / LockName).c_str(), O_RDWR | O_CREAT, 0666);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(3);
        if (::write(ready[1], "l", 1) != 1) ::_exit(4);
        ::sleep(60); // killed long before, unless the test stops half-way
        ::_exit(0);
    }
    ::close(ready[1]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);

    const std::string dead = std::string(SettingsFileName) + ".4000000000-1.tmp";
    const std::string living =
        std::string(SettingsFileName) + "." + std::to_string(holder) + "-1.tmp";
    WriteBytes(exeDir_ / dead, "left");
    WriteBytes(exeDir_ / living, "in progress");
    LastStage = 7;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RefusedSave(std::chrono::milliseconds(300)), "");
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_NE(ReadBytes(ExeFile()).find("LastStage=7"), std::string::npos);
    EXPECT_EQ(Names(exeDir_), (std::set<std::string>{SettingsFileName, LockName, dead, living}));

    // The holder ends and a process that still runs has a temporary file.
    int status = 0;
    ::kill(holder, SIGKILL);
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    const pid_t sleeper = ::fork();
    ASSERT_GE(sleeper, 0);
    if (sleeper == 0) {
        ::sleep(60);
        ::_exit(0);
    }
    const std::string sleeping =
        std::string(SettingsFileName) + "." + std::to_string(sleeper) + "-1.tmp";
    WriteBytes(exeDir_ / sleeping, "in progress");
    SaveSettings(place_);
    ::kill(sleeper, SIGKILL);
    ASSERT_EQ(::waitpid(sleeper, &status, 0), sleeper);
    // The holder's file went with the holder; the sleeper's stayed.
    EXPECT_EQ(Names(exeDir_), (std::set<std::string>{SettingsFileName, LockName, sleeping}));
}

} // namespace
} // namespace mirelvon
