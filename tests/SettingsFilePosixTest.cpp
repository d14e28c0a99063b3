// The settings file on a POSIX system: pipes and devices in its place,
// permissions, a folder only root could write, writes that fail half-way,
// saves killed at random moments, and copies of the game in other processes
// saving at the same time.
#include "SettingsFileSupport.h"
#include "game/Rules.h"
#include "platform/disk/DiskSettingsStore.h"
#include "platform/disk/ReplayShelfDisk.h"
#include "records/SettingsText.h"
#include "records/Variables.h"
#include "session/ReplayFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirelvon {
namespace {

namespace fs = std::filesystem;

using testing_support::LockName;
using testing_support::Names;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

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

class SettingsFilePosix : public testing_support::TSettingsFileFixture {};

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

// Another process that takes the lock (writing its id into the lock file,
// as a copy of the game does), holds it `ms` milliseconds (or until it is
// killed) and lets go. Returns once the lock is held.
pid_t HoldLock(const fs::path& lockFile, int ms) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0666);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(3);
        const std::string id = std::to_string(::getpid());
        if (::pwrite(fd, id.data(), id.size(), 0) != static_cast<ssize_t>(id.size())) ::_exit(4);
        if (::write(ready[1], "l", 1) != 1) ::_exit(5);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        ::_exit(0);
    }
    ::close(ready[1]);
    char c;
    const bool held = holder > 0 && ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    return held ? holder : -1;
}

void EndProcess(pid_t pid) {
    int status = 0;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

// A save writes the file only under the lock. A slow save in another
// process that lets go within the wait is waited for; one that holds the
// lock all the wait long never has its file written over: this copy's text
// waits in a pending file beside it (the message says where), whose runs a
// copy starting now sees, and which the next save of any copy merges and
// removes, with no run counted twice.
TEST_F(SettingsFilePosix, ASaveWritesOnlyUnderTheLockAndKeepsItsRunsAsideOtherwise) {
    const std::string start =
        "[Basic]\nLastStage=3\n[Score0]\nScore=500\nName=OLD\nStartStage=1\nLastStage=2\nMode=0\n";
    WriteBytes(ExeFile(), start);

    // Slow: holds the lock 600 ms of a 5 s wait.
    ASSERT_EQ(LoadSettings(place_), "");
    LastStage = 7;
    pid_t holder = HoldLock(exeDir_ / LockName, 600);
    ASSERT_GT(holder, 0);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RefusedSave(std::chrono::milliseconds(5000)), "");
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
    EXPECT_NE(ReadBytes(ExeFile()).find("LastStage=7"), std::string::npos);
    EndProcess(holder);
    WriteBytes(ExeFile(), start);

    // Stuck: holds it for good. Copy A has a run of 900.
    ResetSettingsToDefaults();
    ASSERT_EQ(LoadSettings(place_), "");
    const TScoreRanks loaded = ScoreRanks;
    ScoreRanks[1] = ScoreRanks[0];
    ScoreRanks[0] = {900, "AAA", 1, 4, 0};
    const TScoreRanks a = ScoreRanks;
    holder = HoldLock(exeDir_ / LockName, 60000);
    ASSERT_GT(holder, 0);
    const std::string pending =
        std::string(SettingsFileName) + "." + std::to_string(::getpid()) + ".pending";
    try {
        SaveSettings(place_, std::chrono::milliseconds(300));
        ADD_FAILURE() << "no message";
    } catch (const ESettingsKeptWithNotice& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("process " + std::to_string(holder)), std::string::npos) << message;
        EXPECT_NE(message.find((exeDir_ / pending).string()), std::string::npos) << message;
    }
    EXPECT_EQ(ReadBytes(ExeFile()), start);
    EXPECT_EQ(Names(exeDir_), (std::set<std::string>{SettingsFileName, LockName, pending}));
    EXPECT_EQ(ScoreRanks, a);

    // A copy starting now sees A's run.
    ResetSettingsToDefaults();
    ASSERT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(ScoreRanks[0].Name, "AAA");

    // Copy B read the file before A's run and adds a run of 700; the holder
    // is gone, so B's save takes the lock and brings A's run in.
    EndProcess(holder);
    ScoreRanks = loaded;
    LoadedScoreRanks = loaded;
    ScoreRanks[1] = ScoreRanks[0];
    ScoreRanks[0] = {700, "BBB", 1, 4, 0};
    EXPECT_EQ(RefusedSave(), "");
    EXPECT_EQ(Names(exeDir_), (std::set<std::string>{SettingsFileName, LockName}));
    // A saves once more: its run is there already and stays one entry.
    ScoreRanks = a;
    LoadedScoreRanks = a;
    EXPECT_EQ(RefusedSave(), "");
    ResetSettingsToDefaults();
    ASSERT_EQ(LoadSettings(place_), "");
    const std::vector<std::string> want = {"AAA", "BBB", "OLD", "", ""};
    for (std::size_t n = 0; n < RankCount; ++n)
        EXPECT_EQ(ScoreRanks[n].Name, want[n]) << n;
}

// A number from the environment, or `fallback`.
long long FromEnv(const char* name, long long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoll(text) : fallback;
}

// Two copies of the game quit together, each with a run of its own, and the
// first one's save is slow: strace holds its first fsync (the new file's,
// under the lock) for a while. The second starts its save half a second
// later and either waits for the lock (its wait is longer than the slow
// save) or gives up and keeps its run in a pending file (shorter); either
// way no run is lost. tests/slow-save.sh runs it 20 times with a 6 s fsync;
// the suite runs it briefly.
TEST_F(SettingsFilePosix, TwoCopiesQuittingTogetherWithASlowSaveLoseNoRun) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strace to slow a save";
    const int rounds = static_cast<int>(FromEnv("MIRELVON_SLOW_SAVE_ROUNDS", 1));
    const long long delayUs = FromEnv("MIRELVON_SLOW_SAVE_US", 1500000);
    const std::string start = "[Score0]\nScore=500\nName=OLD\nStartStage=1\nLastStage=2\nMode=0\n";
    for (int round = 0; round < 2 * rounds; ++round) {
        const bool waits = round % 2 == 0;
        SCOPED_TRACE("round " + std::to_string(round / 2) +
                     (waits ? ": the second copy waits" : ": the second copy keeps its run aside"));
        std::error_code ec;
        fs::remove_all(exeDir_, ec);
        fs::create_directory(exeDir_);
        WriteBytes(ExeFile(), start);

        // A copy: reads the file, adds its run, waits for the word, saves.
        auto copy = [&](std::int32_t score, const char* name, std::chrono::milliseconds wait,
                        int go) {
            const pid_t pid = ::fork();
            if (pid != 0) return pid;
            ResetSettingsToDefaults();
            if (!LoadSettings(place_).empty()) ::_exit(4);
            ScoreRanks[1] = ScoreRanks[0];
            ScoreRanks[0] = {score, name, 1, 5, 0};
            char c;
            if (::read(go, &c, 1) != 1) ::_exit(3);
            try {
                SaveSettings(place_, wait);
            } catch (const ESettingsKeptWithNotice&) {
                ::_exit(10); // kept aside, said so
            } catch (...) {
                ::_exit(5);
            }
            ::_exit(0);
        };
        int goA[2], goB[2];
        ASSERT_EQ(::pipe(goA), 0);
        ASSERT_EQ(::pipe(goB), 0);
        const std::chrono::milliseconds bWait(waits ? SettingsLockWait.count() : delayUs / 4000);
        const pid_t a = copy(900, "AAA", SettingsLockWait, goA[0]);
        const pid_t b = copy(800, "BBB", bWait, goB[0]);
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);

        const std::string inject =
            "inject=fsync:delay_enter=" + std::to_string(delayUs) + ":when=1";
        const pid_t tracer = ::fork();
        if (tracer == 0) {
            const std::string target = std::to_string(a);
            ::execlp("strace", "strace", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                     inject.c_str(), "-p", target.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Until strace holds A.
        bool traced = false;
        for (int i = 0; i < 500 && !traced; ++i) {
            std::ifstream status("/proc/" + std::to_string(a) + "/status");
            std::string line;
            while (std::getline(status, line))
                if (line.rfind("TracerPid:", 0) == 0) traced = std::atoi(line.c_str() + 10) != 0;
            if (!traced) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(traced) << "strace did not attach";
        ASSERT_EQ(::write(goA[1], "g", 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_EQ(::write(goB[1], "g", 1), 1);
        for (int fd : {goA[0], goA[1], goB[0], goB[1]})
            ::close(fd);
        int statusA = 0, statusB = 0, statusT = 0;
        ASSERT_EQ(::waitpid(a, &statusA, 0), a);
        ASSERT_EQ(::waitpid(b, &statusB, 0), b);
        ::waitpid(tracer, &statusT, 0);
        ASSERT_TRUE(WIFEXITED(statusA) && WIFEXITED(statusB));
        EXPECT_EQ(WEXITSTATUS(statusA), 0);
        EXPECT_EQ(WEXITSTATUS(statusB), waits ? 0 : 10) << "0: saved, 10: kept aside";

        // A copy starting now sees both runs; its save puts both in the file.
        ResetSettingsToDefaults();
        ASSERT_EQ(LoadSettings(place_), "");
        EXPECT_EQ(ScoreRanks[0].Name, "AAA");
        EXPECT_EQ(ScoreRanks[1].Name, "BBB");
        EXPECT_EQ(ScoreRanks[2].Name, "OLD");
        EXPECT_EQ(RefusedSave(), "");
        const TScoreRanks ranks = ReadRankingText(ReadBytes(ExeFile()));
        EXPECT_EQ(ranks[0].Name, "AAA");
        EXPECT_EQ(ranks[1].Name, "BBB");
        EXPECT_EQ(ranks[2].Name, "OLD");
        EXPECT_EQ(ranks[3].Name, "");
        EXPECT_EQ(Names(exeDir_), (std::set<std::string>{SettingsFileName, LockName}));
    }
}

// Saves that were killed leave temporary files; a save that has the lock
// removes those of processes that are gone, never one of a process that
// still runs.
TEST_F(SettingsFilePosix, OnlyTheTemporaryFilesOfEndedProcessesAreRemoved) {
    WriteBytes(ExeFile(), "[Basic]\nLastStage=3\n");
    const pid_t sleeper = ::fork();
    ASSERT_GE(sleeper, 0);
    if (sleeper == 0) {
        ::sleep(60);
        ::_exit(0);
    }
    const std::string dead = std::string(SettingsFileName) + ".4000000000-1.tmp";
    const std::string living =
        std::string(SettingsFileName) + "." + std::to_string(sleeper) + "-1.tmp";
    WriteBytes(exeDir_ / dead, "left");
    WriteBytes(exeDir_ / living, "in progress");
    EXPECT_EQ(RefusedSave(), "");
    EndProcess(sleeper);
    EXPECT_EQ(Names(exeDir_), (std::set<std::string>{SettingsFileName, LockName, living}));
}

// Root's run in a player's folder leaves the file and the lock it makes to
// the player (owner, group and mode as they were), and the player's next save is no
// "read-only" one; even a file root took over by an older version is
// replaced. Only a file without any write permission is read-only.
TEST_F(SettingsFilePosix, RootsSaveLeavesTheFileToItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give files away and switch users";
    const uid_t nobody = 65534;
    ASSERT_EQ(::chown(exeDir_.c_str(), nobody, nobody), 0);
    WriteBytes(ExeFile(), "[Basic]\nLastStage=3\n");
    ASSERT_EQ(::chown(ExeFile().c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chmod(ExeFile().c_str(), 0640), 0);
    WriteBytes(exeDir_ / LockName, ""); // an older run's lock file, root's
    ASSERT_EQ(::chmod((exeDir_ / LockName).c_str(), 0644), 0);

    auto owner = [](const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return std::tuple(st.st_uid, st.st_gid, st.st_mode & 07777);
    };
    ASSERT_EQ(LoadSettings(place_), "");
    LastStage = 33;
    EXPECT_EQ(RefusedSave(), "");
    EXPECT_NE(ReadBytes(ExeFile()).find("LastStage=33"), std::string::npos);
    EXPECT_EQ(owner(ExeFile()), std::tuple(nobody, nobody, 0640u));
    // A lock file that was there stays its owner's; one root's copy makes
    // goes to the player.
    EXPECT_EQ(std::get<0>(owner(exeDir_ / LockName)), 0u);
    fs::remove(exeDir_ / LockName);
    EXPECT_EQ(RefusedSave(), "");
    EXPECT_EQ(owner(exeDir_ / LockName), std::tuple(nobody, nobody, 0644u));

    // The player saves: what root left, and a file root took over.
    auto playerSave = [&](std::int32_t stage) {
        return InChild([&] {
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) return 3;
            if (!LoadSettings(place_).empty()) return 4;
            LastStage = stage;
            try {
                SaveSettings(place_);
            } catch (const ESettingsWriteError& e) {
                return std::string(e.what()).find("read-only") != std::string::npos ? 5 : 6;
            }
            return 0;
        });
    };
    EXPECT_EQ(playerSave(44), 0) << "3: no user nobody, 4: not read, 5: read-only, 6: not saved";
    EXPECT_NE(ReadBytes(ExeFile()).find("LastStage=44"), std::string::npos);
    ASSERT_EQ(::chown(ExeFile().c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(ExeFile().c_str(), 0644), 0);
    EXPECT_EQ(playerSave(45), 0);
    EXPECT_NE(ReadBytes(ExeFile()).find("LastStage=45"), std::string::npos);
    EXPECT_EQ(std::get<0>(owner(ExeFile())), nobody);
    ASSERT_EQ(::chmod(ExeFile().c_str(), 0444), 0);
    EXPECT_EQ(playerSave(46), 5);
}

// A file written in place (the player may write it, not its folder) on a
// disk that fills up: the room is reserved before a byte changes, so the
// file keeps its old bytes exactly and the message says so truly. A small
// tmpfs makes the full disk.
TEST_F(SettingsFilePosix, AFullDiskLeavesAFileWrittenInPlaceAsItWas) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can mount a small file system";
    const fs::path small = root_ / "small";
    fs::create_directory(small);
    if (::mount("mirelvon-test", small.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        GTEST_SKIP() << "no tmpfs could be mounted here: " << std::strerror(errno);
    struct TUnmount {
        fs::path At;
        ~TUnmount() { ::umount2(At.c_str(), MNT_DETACH); }
    } unmount{small};
    const uid_t nobody = 65534;
    place_ = {small / "game", {}};
    fs::create_directory(place_.ExeDir);
    const fs::path file = place_.ExeDir / SettingsFileName;
    // Nearly a page of lines the game does not own: the saved file needs a
    // second page.
    std::string old = "[Basic]\nLastStage=3\n";
    while (old.size() < 3900)
        old += "; a line of the player's own notes\n";
    WriteBytes(file, old);
    ASSERT_EQ(::chown(file.c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chmod(place_.ExeDir.c_str(), 0555), 0);
    // Fill the disk.
    {
        std::ofstream filler(small / "filler", std::ios::binary);
        const std::string page(4096, 'f');
        while (filler.write(page.data(), page.size()) && filler.flush()) {
        }
    }
    auto save = [&] {
        return InChild([&] {
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) return 3;
            if (!LoadSettings(place_).empty()) return 4;
            SetSomething(2);
            try {
                SaveSettings(place_);
            } catch (const ESettingsWriteError& e) {
                const std::string m = e.what();
                return m.find("No space left on device") != std::string::npos &&
                               m.find("left as it was") != std::string::npos
                           ? 5
                           : 6;
            }
            return 0;
        });
    };
    EXPECT_EQ(save(), 5) << "0: saved on a full disk, 3: no user nobody, 6: other message";
    EXPECT_TRUE(ReadBytes(file) == old) << "the old bytes changed";
    fs::remove(small / "filler");
    EXPECT_EQ(save(), 0);
    EXPECT_NE(ReadBytes(file).find("LastStage=12"), std::string::npos);
    EXPECT_NE(ReadBytes(file).find(old.substr(old.find(';'))), std::string::npos);
}

// A settings file that is a link is written through, and stays a link: a
// target that is missing is made when its folder is there; a target in a
// folder that does not exist fails with a message naming both.
TEST_F(SettingsFilePosix, ASaveThroughALinkWritesItsTargetAndKeepsTheLink) {
    struct TCase {
        const char* Name;
        fs::path Link;    // what the settings file's link says
        fs::path Target;  // the file a save writes; empty: the save fails
        bool MakeFolder;  // the target's folder is there
        bool TargetThere; // the target is there before the save
    };
    const TCase cases[] = {
        {"relative, target missing", "data/real.ini", "data/real.ini", true, false},
        {"relative, target there", "data/real.ini", "data/real.ini", true, true},
        {"absolute, target missing", "ABS", "data/real.ini", true, false},
        {"two links, target missing", "second", "data/real.ini", true, false},
        {"target's folder missing", "data/real.ini", "", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetSettingsToDefaults();
        std::error_code ec;
        fs::remove_all(exeDir_, ec);
        fs::create_directory(exeDir_);
        const fs::path real = exeDir_ / "data" / "real.ini";
        if (c.MakeFolder) fs::create_directory(exeDir_ / "data");
        if (c.TargetThere) WriteBytes(real, "; the player's\n");
        fs::path link = c.Link;
        if (link == "ABS") link = real;
        if (link == "second") fs::create_symlink("data/real.ini", exeDir_ / "second");
        fs::create_symlink(link, ExeFile());

        EXPECT_EQ(LoadSettings(place_), "");
        LastStage = 55;
        const std::string refused = RefusedSave();
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(ExeFile())));
        EXPECT_EQ(fs::read_symlink(ExeFile()), link);
        if (!c.Target.empty()) {
            EXPECT_EQ(refused, "");
            EXPECT_NE(ReadBytes(real).find("LastStage=55"), std::string::npos);
            if (c.TargetThere) {
                EXPECT_EQ(ReadBytes(real).rfind("; the player's\n", 0), 0u);
            }
            EXPECT_TRUE(fs::exists(exeDir_ / "data" / "real.ini.lock")); // beside the target
        } else {
            EXPECT_NE(refused.find(ExeFile().string()), std::string::npos) << refused;
            EXPECT_NE(refused.find(real.string()), std::string::npos) << refused;
            EXPECT_NE(refused.find("does not exist"), std::string::npos) << refused;
            EXPECT_FALSE(fs::exists(exeDir_ / "data"));
            EXPECT_FALSE(fs::exists(place_.UserDir));
        }
    }
}

// The user a root suite switches to, to be "another player".
constexpr uid_t Nobody = 65534;

// Runs `body` as user nobody when the suite runs as root, else as this user.
template <class F> int AsAnotherPlayer(F body) {
    return InChild([&] {
        if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) return 3;
        return body();
    });
}

// The message of a save that kept its runs aside, or "" when it did not.
std::string KeptAside(const TSettingsPlace& place, TGameSettings& game,
                      std::chrono::milliseconds wait) {
    try {
        SaveSettings(place, game, wait);
    } catch (const ESettingsKeptWithNotice& e) {
        return e.what();
    }
    return {};
}

// A lock file that is no plain file of one name (a name anyone who may write
// the folder can plant) is never opened through, written, cut or given
// away: the save writes neither the settings file nor what the name leads
// to, keeps its run in its pending file and says why, naming the lock file.
TEST_F(SettingsFilePosix, ALockFileThatIsNoPlainFileIsNeverUsed) {
    const std::string start = "[Basic]\nLastStage=3\n; the player's own line\n";
    const std::string victim = "someone else's file\n";
    struct TCase {
        const char* Name;
        std::function<void(const fs::path& dir)> Plant; // makes dir/Mirelvon.ini.lock
        const char* Why;
    };
    const TCase cases[] = {
        {"a link to another's file",
         [](const fs::path& d) { fs::create_symlink(d / "victim", d / LockName); }, "link"},
        {"a link to the settings file",
         [](const fs::path& d) { fs::create_symlink(SettingsFileName, d / LockName); }, "link"},
        {"a dangling link",
         [](const fs::path& d) { fs::create_symlink(d / "nowhere", d / LockName); }, "link"},
        {"a link to itself", [](const fs::path& d) { fs::create_symlink(LockName, d / LockName); },
         "link"},
        {"a folder", [](const fs::path& d) { fs::create_directory(d / LockName); }, "folder"},
        {"a pipe", [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / LockName).c_str(), 0644), 0); },
         "not a regular file"},
        {"a second name of another's file",
         [](const fs::path& d) { fs::create_hard_link(d / "victim", d / LockName); },
         "more than one name"},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetSettingsToDefaults();
        place_.ExeDir = root_ / ("case" + std::to_string(n++));
        fs::create_directory(place_.ExeDir);
        const fs::path file = place_.ExeDir / SettingsFileName;
        WriteBytes(file, start);
        WriteBytes(place_.ExeDir / "victim", victim);
        c.Plant(place_.ExeDir);
        ASSERT_EQ(LoadSettings(place_), "");
        ScoreRanks[0] = {900, "RUN", 1, 4, 0};
        const std::string message = KeptAside(place_, Game, std::chrono::milliseconds(200));
        EXPECT_NE(message.find((place_.ExeDir / LockName).string()), std::string::npos) << message;
        EXPECT_NE(message.find(c.Why), std::string::npos) << message;
        EXPECT_EQ(ReadBytes(file), start);
        EXPECT_EQ(ReadBytes(place_.ExeDir / "victim"), victim);
        EXPECT_FALSE(fs::exists(place_.ExeDir / "nowhere"));
        const fs::path pending = place_.ExeDir / (std::string(SettingsFileName) + "." +
                                                  std::to_string(::getpid()) + ".pending");
        EXPECT_EQ(ReadRankingText(ReadBytes(pending))[0].Name, "RUN");
    }
}

// Every copy locks the same lock file, whoever made it and whatever their
// umask: a copy makes it readable by all (it holds a process id only) and
// widens one of its own; another player's lock file is locked through a
// read-only open and never written; a copy that cannot open the lock file
// at all never writes the shared file without it.
TEST_F(SettingsFilePosix, EveryCopyLocksTheSameLockFileWhoeverMadeIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to be two players";
    const fs::path lock = exeDir_ / LockName;
    ASSERT_EQ(::chmod(exeDir_.c_str(), 0777), 0);
    // The settings file is the other player's: root's copy merges what
    // they keep aside.
    WriteBytes(ExeFile(), "[Basic]\nLastStage=3\n");
    ASSERT_EQ(::chown(ExeFile().c_str(), Nobody, Nobody), 0);
    ASSERT_EQ(::chmod(ExeFile().c_str(), 0666), 0);
    auto mode = [](const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    };
    auto otherPlayerSaves = [&](const char* name, std::int32_t score,
                                std::chrono::milliseconds wait) {
        return AsAnotherPlayer([&] {
            if (!LoadSettings(place_).empty()) return 4;
            ScoreRanks[0] = {score, name, 1, 4, 0};
            const std::string message = KeptAside(place_, Game, wait);
            if (message.empty()) return 0;
            return message.find(".pending") != std::string::npos ? 10 : 11;
        });
    };

    // An older copy under umask 077 left a lock file only its user can read:
    // the other player's copy can lock nothing the first one locks, so it
    // keeps its run aside.
    WriteBytes(lock, "1\n");
    ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
    EXPECT_EQ(otherPlayerSaves("OTH", 800, std::chrono::milliseconds(200)), 10);
    EXPECT_EQ(ReadBytes(ExeFile()), "[Basic]\nLastStage=3\n");

    // Its owner's next save widens it and brings the other's run in.
    ResetSettingsToDefaults();
    ASSERT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(RefusedSave(), "");
    EXPECT_EQ(mode(lock), 0644u);
    EXPECT_EQ(ReadRankingText(ReadBytes(ExeFile()))[0].Name, "OTH");

    // A lock file made under umask 077 is readable by all at once.
    fs::remove(lock);
    const mode_t old = ::umask(077);
    EXPECT_EQ(RefusedSave(), "");
    ::umask(old);
    EXPECT_EQ(mode(lock), 0644u);

    // The first player's lock file: the other player locks it read-only;
    // while it is held, their copy waits, then keeps its run aside, and
    // writes nothing into it.
    ASSERT_EQ(::chown(lock.c_str(), 0, 0), 0);
    const pid_t holder = HoldLock(lock, 60000);
    ASSERT_GT(holder, 0);
    const std::string held = ReadBytes(lock);
    EXPECT_EQ(otherPlayerSaves("TWO", 810, std::chrono::milliseconds(300)), 10);
    EXPECT_EQ(ReadBytes(lock), held);
    EndProcess(holder);
    EXPECT_EQ(otherPlayerSaves("TRE", 820, std::chrono::milliseconds(300)), 0);
    const TScoreRanks ranks = ReadRankingText(ReadBytes(ExeFile()));
    EXPECT_EQ(ranks[0].Name, "TRE");
    EXPECT_EQ(ranks[1].Name, "TWO");
    EXPECT_EQ(ranks[2].Name, "OTH");
    EXPECT_EQ(ranks[3].Name, "");
}

// A pending file is read only when it is a plain file of the settings
// file's owner or of the player running the game, never through a link:
// anything else under a pending name is left as it is, merged into nothing,
// and named in the save's message.
TEST_F(SettingsFilePosix, OnlyPlainPendingFilesOfTheRightOwnerAreMerged) {
    const fs::path secret = root_ / "secret.ini";
    WriteBytes(secret, "[Score0]\nScore=99999\nName=SEC\nStartStage=1\nLastStage=9\nMode=0\n");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    struct TCase {
        const char* Name;
        std::function<void(const fs::path& pending)> Plant;
        bool Root; // needs root to plant
    };
    const TCase cases[] = {
        {"a link to a file only its owner may read",
         [&](const fs::path& p) { fs::create_symlink(secret, p); }, false},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false},
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, false},
        {"another user's file",
         [&](const fs::path& p) {
             fs::copy_file(secret, p);
             ASSERT_EQ(::chown(p.c_str(), 12345, 12345), 0);
         },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Root && ::geteuid() != 0) continue;
        ResetSettingsToDefaults();
        std::error_code ec;
        fs::remove_all(exeDir_, ec);
        fs::create_directory(exeDir_);
        WriteBytes(ExeFile(), "[Basic]\nLastStage=3\n");
        const fs::path planted = exeDir_ / (std::string(SettingsFileName) + ".77.pending");
        c.Plant(planted);
        // A plain pending file of the player's own goes in as ever.
        WriteBytes(exeDir_ / (std::string(SettingsFileName) + ".78.pending"),
                   "[Score0]\nScore=700\nName=OWN\nStartStage=1\nLastStage=4\nMode=0\n");
        ASSERT_EQ(LoadSettings(place_), "");
        EXPECT_EQ(ScoreRanks[0].Name, "OWN");
        std::string message;
        try {
            SaveSettings(place_);
        } catch (const ESettingsKeptWithNotice& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(planted.string()), std::string::npos) << message;
        const TScoreRanks ranks = ReadRankingText(ReadBytes(ExeFile()));
        EXPECT_EQ(ranks[0].Name, "OWN");
        EXPECT_EQ(ranks[1].Name, "");
        EXPECT_TRUE(fs::exists(fs::symlink_status(planted))) << "the planted name was removed";
        EXPECT_FALSE(fs::exists(exeDir_ / (std::string(SettingsFileName) + ".78.pending")));
    }
    EXPECT_EQ(ReadRankingText(ReadBytes(secret))[0].Name, "SEC");
}

// One large pending file under many names costs the memory of one: pending
// files are merged one at a time, each file once, and every name goes.
TEST_F(SettingsFilePosix, ManyNamesOfOneLargePendingFileAreMergedOnceInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory aside, so the peak says nothing here";
#else
    // The peak of the resident memory, which writing 5 to clear_refs resets.
    auto peakKiB = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
        return -1L;
    };
    auto resetPeak = [] {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.flush();
        return clear.good();
    };
    if (peakKiB() < 0 || !resetPeak()) GTEST_SKIP() << "no peak memory figure to read here";
    constexpr std::size_t Size = 8u << 20;
    constexpr int Copies = 16;
    std::string big = "[Score0]\nScore=700\nName=BIG\nStartStage=1\nLastStage=4\nMode=0\n; ";
    big.resize(Size, 'x');
    big += "\n";
    WriteBytes(ExeFile(), "[Basic]\nLastStage=3\n");
    const fs::path first = exeDir_ / (std::string(SettingsFileName) + ".1000.pending");
    WriteBytes(first, big);
    big = std::string();
    for (int n = 1; n < Copies; ++n)
        fs::create_hard_link(first, exeDir_ / (std::string(SettingsFileName) + "." +
                                               std::to_string(1000 + n) + ".pending"));
    ASSERT_TRUE(resetPeak());
    const long before = peakKiB();
    EXPECT_EQ(RefusedSave(), "");
    const long grown = peakKiB() - before;
    // Held all at once, the names alone would take Copies * 8 MiB.
    EXPECT_LT(grown, static_cast<long>(6 * (Size >> 10))) << grown << " KiB";
    EXPECT_EQ(Names(exeDir_), (std::set<std::string>{SettingsFileName, LockName}));
    const TScoreRanks ranks = ReadRankingText(ReadBytes(ExeFile()));
    EXPECT_EQ(ranks[0].Name, "BIG");
    EXPECT_EQ(ranks[1].Name, "");
#endif
}

// In a folder that can be written but not listed, the pending file of a copy
// that found the lock busy is still found (through the lock file), so the
// message's promise holds: the next save adds its run.
TEST_F(SettingsFilePosix, APendingFileInAFolderThatCannotBeListedIsStillMerged) {
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(exeDir_.c_str(), Nobody, Nobody), 0);
    }
    ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
    const int status = AsAnotherPlayer([&] {
        WriteBytes(ExeFile(), "[Basic]\nLastStage=3\n");
        if (::chmod(exeDir_.c_str(), 0333) != 0) return 5;
        if (!LoadSettings(place_).empty()) return 4;
        ScoreRanks[0] = {900, "BSY", 1, 4, 0};
        const pid_t holder = HoldLock(exeDir_ / LockName, 60000);
        if (holder <= 0) return 6;
        const std::string message = KeptAside(place_, Game, std::chrono::milliseconds(200));
        EndProcess(holder);
        if (message.find(".pending") == std::string::npos) return 7;
        // The next save, by a copy with a run of its own.
        ResetSettingsToDefaults();
        if (!LoadSettings(place_).empty()) return 8;
        if (ScoreRanks[0].Name != "BSY") return 9;
        ScoreRanks[1] = {500, "NXT", 1, 2, 0};
        SaveSettings(place_);
        const fs::path pending = exeDir_ / (std::string(SettingsFileName) + "." +
                                            std::to_string(::getpid()) + ".pending");
        if (fs::exists(pending)) return 10;
        const TScoreRanks ranks = ReadRankingText(ReadBytes(ExeFile()));
        return ranks[0].Name == "BSY" && ranks[1].Name == "NXT" ? 0 : 11;
    });
    ::chmod(exeDir_.c_str(), 0755);
    EXPECT_EQ(status, 0) << "9: the busy copy's run was not seen, 10: its file was left, "
                            "11: the file lacks a run";
}

// A file shared through an access control list keeps it across a save, and
// its mode bits never widen; the player it is shared with may still save.
TEST_F(SettingsFilePosix, ASaveKeepsTheFilesAccessList) {
    WriteBytes(ExeFile(), "[Basic]\nLastStage=3\n");
    ASSERT_EQ(::chmod(ExeFile().c_str(), 0640), 0);
    const std::string quoted = "'" + ExeFile().string() + "'";
    if (std::system(("setfacl -m u:65534:rw " + quoted + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no setfacl, or this file system keeps no access lists";
    auto acl = [&] {
        const std::string out = (root_ / "acl.txt").string();
        if (std::system(("getfacl -n -c " + quoted + " >'" + out + "' 2>/dev/null").c_str()) != 0)
            return std::string("getfacl failed");
        return ReadBytes(out);
    };
    auto mode = [&] {
        struct stat st {};
        ::stat(ExeFile().c_str(), &st);
        return st.st_mode & 07777;
    };
    const std::string before = acl();
    ASSERT_NE(before.find("user:65534:rw-"), std::string::npos) << before;
    const mode_t modeBefore = mode();
    ASSERT_EQ(LoadSettings(place_), "");
    LastStage = 44;
    EXPECT_EQ(RefusedSave(), "");
    EXPECT_NE(ReadBytes(ExeFile()).find("LastStage=44"), std::string::npos);
    EXPECT_EQ(acl(), before);
    EXPECT_EQ(mode(), modeBefore);
    if (::geteuid() != 0) return;
    // The player the file is shared with (not its owner, no write to the
    // folder) saves too.
    ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(exeDir_.c_str(), 0755), 0);
    EXPECT_EQ(AsAnotherPlayer([&] {
                  if (!LoadSettings(place_).empty()) return 4;
                  LastStage = 45;
                  SaveSettings(place_);
                  return 0;
              }),
              0);
    EXPECT_NE(ReadBytes(ExeFile()).find("LastStage=45"), std::string::npos);
    EXPECT_EQ(acl(), before);
}

std::vector<std::uint8_t> MazeRun(std::int32_t score) {
    TReplay r;
    r.Header.RulesVersion = RulesVersion;
    r.Header.GameVersion = "1";
    r.Claim = {TRunEnding::GaveUp, score, 1, 2, mdMaze};
    return WriteReplay(r);
}

std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A "replays" that is a link (another user made it lead to a folder of
// someone else's runs) is no folder of the player's: nothing is written or
// deleted there, and the run not kept is said once.
TEST_F(SettingsFilePosix, AReplaysLinkLeadsNowhere) {
    const fs::path elsewhere = root_ / "someone-elses";
    fs::create_directory(elsewhere);
    for (std::int32_t i = 1; i <= 6; ++i)
        WriteBytes(elsewhere / ShelfFileName(static_cast<std::uint64_t>(i),
                                             {TRunEnding::GaveUp, i, 1, 2, mdMaze}),
                   Text(MazeRun(i)));
    const std::set<std::string> before = Names(elsewhere);
    fs::create_directory_symlink(elsewhere, exeDir_ / "replays");
    std::vector<std::string> told;
    TDiskReplayShelf shelf(exeDir_ / "replays", exeDir_ / SettingsFileName, nullptr,
                           [&](const std::string& m) { told.push_back(m); });
    for (std::int32_t i = 1; i <= 25; ++i)
        shelf.RunRecorded({}, MazeRun(100 + i), ScoreRanks);
    EXPECT_EQ(Names(elsewhere), before);
    EXPECT_TRUE(shelf.KeptRuns(ScoreRanks).empty());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("its folder is a link"), std::string::npos) << told[0];
}

// In the player's folder (the settings file's owner's), another user plants
// files under the names the game would give next, writable by anyone, one a
// valid run. Root's copy makes a new name for its run, gives it to the
// player as the settings file is, takes neither owner nor mode from the
// planted files, and never lists or deletes them.
TEST_F(SettingsFilePosix, PlantedFilesOfAnotherUserAreLeftAloneAndGiveNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give files to other users";
    constexpr uid_t player = 4242, stranger = 4343;
    const fs::path folder = exeDir_ / "replays";
    WriteBytes(exeDir_ / SettingsFileName, "");
    ASSERT_EQ(::chown((exeDir_ / SettingsFileName).c_str(), player, player), 0);
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), player, player), 0);
    const std::string planted[] = {"000001-Maze-1-2-1.mrv", "000002-Maze-1-2-2.mrv"};
    WriteBytes(folder / planted[0], "");
    WriteBytes(folder / planted[1], Text(MazeRun(2)));
    for (const std::string& name : planted) {
        ASSERT_EQ(::chown((folder / name).c_str(), stranger, stranger), 0);
        ASSERT_EQ(::chmod((folder / name).c_str(), 0666), 0);
    }
    TDiskReplayShelf shelf(folder, exeDir_ / SettingsFileName, nullptr, nullptr);
    EXPECT_TRUE(shelf.KeptRuns(ScoreRanks).empty());
    for (std::int32_t i = 1; i <= 22; ++i)
        ASSERT_EQ(shelf.Keep(MazeRun(i), ScoreRanks), "") << i;
    for (const std::string& name : planted) {
        struct stat st {};
        ASSERT_EQ(::lstat((folder / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_uid, stranger) << name;
        EXPECT_EQ(st.st_mode & 07777, 0666u) << name;
    }
    EXPECT_EQ(ReadBytes(folder / planted[1]), Text(MazeRun(2)));
    const std::vector<TShelvedRun> runs = shelf.KeptRuns(ScoreRanks);
    ASSERT_EQ(runs.size(), 20u);
    for (const TShelvedRun& run : runs) {
        struct stat st {};
        ASSERT_EQ(::lstat((folder / run.File).c_str(), &st), 0) << run.File;
        EXPECT_EQ(st.st_uid, player) << run.File;
        EXPECT_EQ(st.st_mode & 0022, 0u) << run.File << ": writable by others";
        EXPECT_NE(run.File, planted[0]);
        EXPECT_NE(run.File, planted[1]);
    }
}

// A replays folder of another user than the player or the settings file's
// owner is no folder to keep runs in.
TEST_F(SettingsFilePosix, AReplaysFolderOfAnotherUserIsNotUsed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a folder to another user";
    const fs::path folder = exeDir_ / "replays";
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), 4343, 4343), 0);
    TDiskReplayShelf shelf(folder, exeDir_ / SettingsFileName, nullptr, nullptr);
    EXPECT_EQ(shelf.Keep(MazeRun(5), ScoreRanks), "its folder belongs to another user");
    EXPECT_TRUE(Names(folder).empty());
}

// A pipe under a replay's name in the replays folder (anyone who may write
// there can make one) is passed over at once when a run is kept: the game
// never waits on it for a writer.
TEST_F(SettingsFilePosix, APipeInTheReplaysFolderNeverHoldsTheGame) {
    const fs::path folder = exeDir_ / "replays";
    fs::create_directory(folder);
    ASSERT_EQ(::mkfifo((folder / "000001-Maze-1-2-5.mrv").c_str(), 0644), 0);
    TDiskReplayShelf shelf(folder, exeDir_ / SettingsFileName, nullptr, nullptr);
    TReplay r;
    r.Header.RulesVersion = RulesVersion;
    r.Header.GameVersion = "1";
    r.Claim = {TRunEnding::GaveUp, 7, 1, 2, mdMaze};
    const int status = InChild([&] {
        ::alarm(10); // a wait on the pipe ends the child by SIGALRM
        return shelf.Keep(WriteReplay(r), ScoreRanks).empty() ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << "-1: it waited on the pipe";
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder / "000001-Maze-1-2-5.mrv")));
    EXPECT_EQ(Names(folder).size(), 2u);
}

} // namespace
} // namespace mirelvon
