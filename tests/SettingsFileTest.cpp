// The settings file on disk: where it lives, what happens when it cannot be
// read or written, and that a save interrupted at any moment leaves either
// the old file or the new one.
#include "records/Settings.h"
#include "records/SettingsText.h"
#include "records/Variables.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirelvon {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

class SettingsFile : public ::testing::Test {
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

    // A ranking and settings that differ from the defaults everywhere.
    static void SetSomething(std::int32_t seed) {
        LastStage = 10 + seed;
        GameTime = 20 + seed;
        LastName = seed % 2 ? "\x82\x6c\xB1" : "A&B";
        Interval = 30 + seed;
        for (std::size_t n = 0; n < RankCount; ++n)
            ScoreRanks[n] = {1000 * seed - static_cast<std::int32_t>(n),
                             std::string("N").append(std::to_string(n)), seed, seed + 1, seed % 5};
    }

    fs::path root_, exeDir_;
    TSettingsPlace place_;
};

TEST_F(SettingsFile, NoFileGivesTheDefaultsAndASaveCreatesItBesideTheProgram) {
    SetSomething(3);
    EXPECT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(LastStage, 30);
    EXPECT_EQ(ScoreRanks[0], TScoreRank{});

    SaveSettings(place_);
    EXPECT_EQ(ReadBytes(ExeFile()), WriteSettingsText(""));
    EXPECT_EQ(Names(exeDir_), std::set<std::string>{SettingsFileName}); // no temporary left
    EXPECT_FALSE(fs::exists(place_.UserDir));
}

TEST_F(SettingsFile, SaveAndLoadRestoreEverythingAndKeepForeignLines) {
    WriteBytes(ExeFile(), "; mine\n[Basic]\nSound=off\n[Extra]\nA=1\n");
    ::chmod(ExeFile().c_str(), 0640);
    SetSomething(4);
    const auto lastName = LastName;
    const auto ranks = ScoreRanks;
    SaveSettings(place_);

    ResetSettingsToDefaults();
    EXPECT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(LastStage, 14);
    EXPECT_EQ(GameTime, 24);
    EXPECT_EQ(LastName, lastName);
    EXPECT_EQ(Interval, 34);
    EXPECT_EQ(ScoreRanks, ranks);
    const std::string text = ReadBytes(ExeFile());
    EXPECT_EQ(text.rfind("; mine\n[Basic]\nSound=off\nLastStage=14\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n[Extra]\nA=1\n"), std::string::npos) << text;
    EXPECT_EQ(fs::status(ExeFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Names(exeDir_), std::set<std::string>{SettingsFileName});
}

TEST(SettingsPlace, TheUsersFolderFollowsXdgConfigHomeElseHome) {
    // Restores the environment as the test found it.
    struct TSavedEnv {
        const char* Name;
        std::optional<std::string> Value;
        explicit TSavedEnv(const char* name) : Name(name) {
            if (const char* v = std::getenv(name)) Value = v;
        }
        ~TSavedEnv() {
            if (Value)
                ::setenv(Name, Value->c_str(), 1);
            else
                ::unsetenv(Name);
        }
    } xdg("XDG_CONFIG_HOME"), home("HOME");

    ::setenv("HOME", "/home/player", 1);
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(DefaultUserSettingsDir(), fs::path("/cfg/mirelvon"));
    ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1); // to be ignored
    EXPECT_EQ(DefaultUserSettingsDir(), fs::path("/home/player/.config/mirelvon"));
    ::setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(DefaultUserSettingsDir(), fs::path("/home/player/.config/mirelvon"));
    ::unsetenv("HOME");
    EXPECT_EQ(DefaultUserSettingsDir(), fs::path());
}

TEST_F(SettingsFile, TheFileBesideTheProgramWinsOverTheUsersOne) {
    fs::create_directories(place_.UserDir);
    WriteBytes(UserFile(), "[Basic]\nLastStage=22\n");
    EXPECT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(LastStage,
              22); // read from the user's folder while there is nothing beside the program
    GameTime = 99;
    SaveSettings(place_); // and saved back there
    EXPECT_FALSE(fs::exists(ExeFile()));
    EXPECT_NE(ReadBytes(UserFile()).find("GameTime=99"), std::string::npos);

    WriteBytes(ExeFile(), "[Basic]\nLastStage=11\n");
    EXPECT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(LastStage, 11);
    EXPECT_EQ(GameTime, 60);
    SaveSettings(place_);
    EXPECT_NE(ReadBytes(ExeFile()).find("LastStage=11"), std::string::npos);
    EXPECT_NE(ReadBytes(UserFile()).find("GameTime=99"), std::string::npos); // left alone
}

// A folder that cannot be written: one whose parent is a regular file stops
// even root, which permission bits do not.
TEST_F(SettingsFile, AnUnwritableProgramFolderFallsBackToTheUsersFolder) {
    WriteBytes(root_ / "blocker", "x");
    place_.ExeDir = root_ / "blocker" / "game";
    SetSomething(5);
    const auto ranks = ScoreRanks;
    SaveSettings(place_); // makes the user's folder
    EXPECT_EQ(Names(place_.UserDir), std::set<std::string>{SettingsFileName});

    ResetSettingsToDefaults();
    EXPECT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(ScoreRanks, ranks);
}

TEST_F(SettingsFile, AnUnwritablePlaceRaisesAnErrorNamingTheFile) {
    WriteBytes(root_ / "blocker", "x");
    place_.ExeDir = root_ / "blocker" / "game";
    place_.UserDir.clear();
    try {
        SaveSettings(place_);
        FAIL() << "no error";
    } catch (const ESettingsWriteError& e) {
        EXPECT_NE(std::string(e.what()).find((place_.ExeDir / SettingsFileName).string()),
                  std::string::npos)
            << e.what();
    }
    // With a user folder that cannot be made either, the error names that file.
    place_.UserDir = root_ / "blocker" / "config";
    try {
        SaveSettings(place_);
        FAIL() << "no error";
    } catch (const ESettingsWriteError& e) {
        EXPECT_NE(std::string(e.what()).find(UserFile().string()), std::string::npos) << e.what();
    }
}

// An installed game's folder belongs to the system; as root it could be
// written, but a new file still goes to the user's folder.
TEST_F(SettingsFile, AnInstalledGameMakesItsFileInTheUsersFolderWhileOneBesideItWins) {
    place_.Installed = true;
    SetSomething(8);
    const auto ranks = ScoreRanks;
    SaveSettings(place_);
    EXPECT_TRUE(fs::is_empty(exeDir_));
    EXPECT_EQ(Names(place_.UserDir), std::set<std::string>{SettingsFileName});
    ResetSettingsToDefaults();
    EXPECT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(ScoreRanks, ranks);

    // A portable copy's file beside the program is read and saved there.
    WriteBytes(ExeFile(), "[Basic]\nLastStage=12\n");
    const std::string userBytes = ReadBytes(UserFile());
    EXPECT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(LastStage, 12);
    GameTime = 77;
    SaveSettings(place_);
    EXPECT_NE(ReadBytes(ExeFile()).find("GameTime=77"), std::string::npos);
    EXPECT_EQ(ReadBytes(UserFile()), userBytes);

    // No user's folder to be made: the error names the file there, and
    // nothing is written beside the program.
    fs::remove(ExeFile());
    WriteBytes(root_ / "blocker", "x");
    place_.UserDir = root_ / "blocker" / "config";
    try {
        SaveSettings(place_);
        FAIL() << "no error";
    } catch (const ESettingsWriteError& e) {
        EXPECT_NE(std::string(e.what()).find(UserFile().string()), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_empty(exeDir_));
}

TEST_F(SettingsFile, AReadOnlyProgramFolder) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    fs::permissions(exeDir_, fs::perms::owner_read | fs::perms::owner_exec);
    SetSomething(6);
    SaveSettings(place_);
    EXPECT_FALSE(fs::exists(ExeFile()));
    EXPECT_TRUE(fs::exists(UserFile()));

    place_.UserDir.clear();
    EXPECT_THROW(SaveSettings(place_), ESettingsWriteError);
}

TEST_F(SettingsFile, AFileThatCannotBeReadIsReportedAndNeverOverwritten) {
    fs::create_directory(ExeFile()); // unreadable as a file, even for root
    SetSomething(7);
    const std::string message = LoadSettings(place_);
    EXPECT_NE(message.find(ExeFile().string()), std::string::npos) << message;
    EXPECT_EQ(LastStage, 30);
    EXPECT_EQ(ScoreRanks[0], TScoreRank{});
    // It is not read from the user's folder either: the file beside the
    // program is there, it only cannot be read.
    try {
        SaveSettings(place_);
        FAIL() << "no error";
    } catch (const ESettingsWriteError& e) {
        EXPECT_NE(std::string(e.what()).find(ExeFile().string()), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_directory(ExeFile()));
    EXPECT_FALSE(fs::exists(place_.UserDir));
}

TEST_F(SettingsFile, GarbageAndHugeFilesGiveDefaultsWhereNothingCanBeReadAndLoseNothing) {
    std::mt19937 gen(7);
    std::string garbage(64 * 1024, '\0');
    for (char& c : garbage)
        c = static_cast<char>(gen());
    WriteBytes(ExeFile(), garbage);
    SetSomething(8);
    EXPECT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(LastStage, 30);
    EXPECT_EQ(LastName, "AAA");
    EXPECT_EQ(ScoreRanks[1], TScoreRank{});
    SaveSettings(place_);
    EXPECT_EQ(ReadBytes(ExeFile()).substr(0, garbage.size()), garbage);

    // Several megabytes of lines, with the game's keys at the very end.
    std::string big;
    for (int i = 0; big.size() < 4 * 1024 * 1024; ++i)
        big += (i % 1000 == 0 ? "[Junk" + std::to_string(i) + "]"
                              : "line " + std::to_string(i) + " = x") +
               "\r\n";
    big += "[Basic]\r\nLastStage=77\r\n[Score4]\r\nName=BIG\r\n";
    WriteBytes(ExeFile(), big);
    EXPECT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(LastStage, 77);
    EXPECT_EQ(ScoreRanks[4].Name, "BIG");
    SaveSettings(place_);
    const std::string after = ReadBytes(ExeFile());
    EXPECT_EQ(after.substr(0, big.size() - 40), big.substr(0, big.size() - 40));
    EXPECT_LT(after.size(), big.size() + 1000);
}

// The file size limit makes writing the new file fail half-way, with the
// old file in place; in a child process so the limit stays there.
TEST_F(SettingsFile, AWriteThatFailsLeavesTheOldFileIntact) {
    SetSomething(1);
    SaveSettings(place_);
    const std::string old = ReadBytes(ExeFile());
    ASSERT_GT(old.size(), 200u);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        SetSomething(2);
        try {
            SaveSettings(place_);
        } catch (const ESettingsWriteError& e) {
            const bool named = std::string(e.what()).find(ExeFile().string()) != std::string::npos;
            ::_exit(named ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error raised, 2: the error did not name the file";
    EXPECT_EQ(ReadBytes(ExeFile()), old);
    EXPECT_EQ(Names(exeDir_), std::set<std::string>{SettingsFileName});
}

// A process killed at a random moment while it saves over and over: the file
// is always one of the two complete versions, never a mix or a stump.
TEST_F(SettingsFile, AKilledSaveLeavesTheOldOrTheNewFile) {
    SetSomething(1);
    SaveSettings(place_);
    const std::string first = ReadBytes(ExeFile());
    SetSomething(2);
    const std::string second = WriteSettingsText(first);
    ASSERT_NE(first, second);

    std::mt19937 gen(2024);
    std::uniform_int_distribution<int> delayUs(0, 4000);
    int sawFirst = 0, sawSecond = 0, savesDone = 0, midSave = 0;
    for (int round = 0; round < 40; ++round) {
        int pipeFd[2];
        ASSERT_EQ(::pipe(pipeFd), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipeFd[0]);
            for (std::int32_t i = 0;; ++i) {
                SetSomething(i % 2 ? 1 : 2);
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
        bool leftTemporary = false; // killed while it wrote the new file
        for (const std::string& name : Names(exeDir_))
            if (name != SettingsFileName) {
                fs::remove(exeDir_ / name);
                leftTemporary = true;
            }
        midSave += leftTemporary ? 1 : 0;
    }
    std::cout << "killed saves: " << sawFirst << " left the one version, " << sawSecond
              << " the other; " << midSave << " killed while writing; " << savesDone
              << " saves completed\n";
}

} // namespace
} // namespace mirelvon
